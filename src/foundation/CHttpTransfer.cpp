// The HTTP client's transfer on its worker: libcurl's options, the body, the session cookie.
#include <curl/curl.h>

#include <mutex>
#include <vector>

#include "CHttpClient.h"
#include "CHttpRequestJob.h"
#include "SessionCookie.h"

namespace {

// The cookies this reply set (each request has its own handle, so the list holds nothing else).
std::string ReplyCookieText(CURL* curl) {
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return {};
  std::vector<std::string> lines;
  for (const curl_slist* line = cookies; line; line = line->next) lines.emplace_back(line->data);
  curl_slist_free_all(cookies);
  return SessionCookieText(lines);
}

struct CurlHandle {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }
};

// How long a transfer waits for its socket before it looks at its cancel flag again.
constexpr int kCancelCheckMs = 100;

// The transfer, under a multi handle of its own so that it can look at its cancel flag between
// short waits: a cancel ends it within a moment, however silent its server.
CURLcode PerformUnlessCancelled(CURL* easy, const CHttpWorkerPool::CancelFlag& cancel) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(multi, easy);
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  while (!cancel.IsSet()) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      break;
    }
    curl_multi_poll(multi, nullptr, 0, kCancelCheckMs, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace

void CHttpClient::InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CHttpClient::Perform(const Job& job, const CHttpWorkerPool::CancelFlag& cancel, Reply& reply) {
  if (!job.target) return false;
  CurlHandle curl;
  if (!curl.handle) return false;
  const SplitUrl& target = *job.target;
  const std::string url = "http://" + target.host + ":" + std::to_string(target.port) + "/" +
                          target.path.substr(target.path.starts_with('/') ? 1 : 0);

  std::string headerText = job.headers;
  if (headerText.size() > 2 && headerText.compare(headerText.size() - 2, 2, "\r\n") == 0) {
    headerText.resize(headerText.size() - 2);
  }
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  if (!job.cookie.empty()) curl_easy_setopt(curl.handle, CURLOPT_COOKIE, job.cookie.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &reply.body);
  if (!headerText.empty()) {
    // One entry holding every line: the library sends it as it stands, followed by CR LF.
    curl.headers = curl_slist_append(nullptr, headerText.c_str());
    curl_easy_setopt(curl.handle, CURLOPT_HTTPHEADER, curl.headers);
  }
  const HttpLimits& limits = job.limits;
  curl_easy_setopt(curl.handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_TIME,
                   job.savePath ? limits.downloadStallSeconds : limits.stallSeconds);
  curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, limits.totalSeconds);

  const CURLcode result = PerformUnlessCancelled(curl.handle, cancel);
  long status = 0;
  curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
  reply.ok = result == CURLE_OK && status == 200;
  if (reply.ok) reply.cookie = ReplyCookieText(curl.handle);
  return result == CURLE_OK;
}

std::size_t CHttpClient::WriteCallback(char* data, std::size_t size, std::size_t count,
                                       void* target) {
  auto* body = static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
  if (bytes > kMaxBodyBytes - body->size()) return 0;
  body->append(data, bytes);
  return bytes;
}

std::string CHttpClient::Escape(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (!escaped) return {};
  std::string result(escaped);
  curl_free(escaped);
  return result;
}
