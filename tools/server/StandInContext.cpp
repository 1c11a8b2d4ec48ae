#include "StandInContext.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "HostilePictures.h"

bool StandInContext::Hold(int ms) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return HoldWhile([end] { return std::chrono::steady_clock::now() < end; });
}

bool StandInContext::HoldWhile(const std::function<bool()>& held) const {
  while (!stopping && held()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Returns false when stopping is set by the time the wait ends, so callers can fail the reply
  // instead of answering during shutdown.
  return !stopping;
}

void StandInContext::Count(const std::string& name, const std::string& target) {
  std::lock_guard lock(m_countMutex);
  ++m_counts[name];
  // Each call raises its name's count, but only the first 1000 targets per name are kept, which
  // bounds memory while the count keeps rising.
  if (target.empty()) return;
  std::vector<std::string>& arrivals = m_arrivals[name];
  if (arrivals.size() < kMaxArrivalsKept) arrivals.push_back(target);
}

std::optional<std::string> StandInContext::HostilePictureFor(const std::string& ownKindKey) const {
  // An empty own key, or a key whose script text is empty, falls back to pictureKind.
  const std::string own = ownKindKey.empty() ? "" : script.Text(ownKindKey);
  return HostilePicture(own.empty() ? script.Text("pictureKind") : own);
}

Json::Value StandInContext::Counts() const {
  std::lock_guard lock(m_countMutex);
  Json::Value counts(Json::objectValue);
  for (const auto& [name, count] : m_counts) counts[name] = count;
  return counts;
}

Json::Value StandInContext::Arrivals(const std::string& name) const {
  std::lock_guard lock(m_countMutex);
  Json::Value targets(Json::arrayValue);
  if (auto found = m_arrivals.find(name); found != m_arrivals.end())
    for (const std::string& target : found->second) targets.append(target);
  return targets;
}

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

void ReplyJson(httplib::Response& res, const Json::Value& value) {
  res.set_content(JsonText(value), "application/json; charset=utf-8");
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void LogRequests(httplib::Server& server, const std::string& tag) {
  server.set_logger([tag](const httplib::Request& req, const httplib::Response& res) {
    std::string query;
    if (req.method == "GET")
      for (const auto& [key, value] : req.params)
        query += (query.empty() ? "?" : "&") + key + "=" + value;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::printf("%s %s %s%s %d\n", tag.c_str(), req.method.c_str(), req.path.c_str(), query.c_str(),
                res.status);
    std::fflush(stdout);
  });
}
