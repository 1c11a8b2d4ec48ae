#include "StandInContext.h"

#include <chrono>
#include <cstdio>

namespace {

Json::Value CountsJson(const std::map<std::string, int>& counts) {
  Json::Value json(Json::objectValue);
  for (const auto& [name, count] : counts) json[name] = count;
  return json;
}

}  // namespace

bool StandInContext::Hold(int ms) {
  std::unique_lock lock(m_holdMutex);
  m_holdChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
  return !m_stopping;
}

bool StandInContext::AwaitRelease(const std::string& name) {
  std::unique_lock lock(m_holdMutex);
  const int release = m_releases[name];
  ++m_held[name];
  m_holdChanged.wait(lock, [&] { return m_stopping || m_releases[name] != release; });
  // A released request was counted off by its release already.
  if (m_releases[name] == release && --m_held[name] == 0) m_held.erase(name);
  return !m_stopping;
}

int StandInContext::Release(const std::string& name) {
  std::lock_guard lock(m_holdMutex);
  ++m_releases[name];
  const auto held = m_held.find(name);
  const int released = held == m_held.end() ? 0 : held->second;
  if (held != m_held.end()) m_held.erase(held);
  m_holdChanged.notify_all();
  return released;
}

void StandInContext::Stop() {
  std::lock_guard lock(m_holdMutex);
  m_stopping = true;
  m_holdChanged.notify_all();
}

void StandInContext::Count(const std::string& name) {
  std::lock_guard lock(m_countMutex);
  ++m_counts[name];
}

Json::Value StandInContext::Counts() const {
  std::lock_guard lock(m_countMutex);
  return CountsJson(m_counts);
}

Json::Value StandInContext::Held() const {
  std::lock_guard lock(m_holdMutex);
  return CountsJson(m_held);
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
