#include "CHttpClient.h"

#include <curl/curl.h>
#include <pthread.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "SessionCookie.h"
#include "win32/Files.h"
#include "win32/Handle.h"
#include "win32/LastError.h"
#include "win32/PathText.h"
#include "win32/WinInet.h"

namespace {

constexpr char kAcceptHeaders[] = "Accept-Language: zh-cn\r\nAccept-Encoding:identity\r\n";
constexpr std::size_t kHostBuffer = 256;
constexpr std::size_t kPathBuffer = 2048;
constexpr int kPartialNameAttempts = 8;

std::mutex g_limitsMutex;
HttpLimits g_limits;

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

// A new file beside the target under a name of its own, created exclusively: whatever stands
// under a name already (a link planted to have some other file overwritten above all) is never
// opened; another name is drawn instead.
HANDLE CreatePartialFile(const std::string& target, std::string& partial) {
  std::random_device random;
  for (int attempt = 0; attempt < kPartialNameAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.part", random(), random());
    partial = target + suffix;
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// The download adapter's file step: the body goes to a file beside the target, which replaces the
// target only once it holds every byte, so a failed write never leaves a cut file in its place.
int SaveBody(const char* path, const char* body, unsigned long length) {
  std::string partial;
  HANDLE file = CreatePartialFile(path, partial);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD written = 0;
  const bool whole =
      WriteFile(file, body, static_cast<DWORD>(length), &written, nullptr) && written == length;
  const bool closed = CloseHandle(file);
  if (!whole || !closed ||
      std::rename(FileSystemPath(partial.c_str()).c_str(), FileSystemPath(path).c_str()) != 0) {
    DeleteFileA(partial.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

void CHttpClient::InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CHttpClient::Job {
  std::string url;
  std::string cookie;
  std::string headers;
  int requestId;
  HttpLimits limits;
};

CHttpClient::~CHttpClient() { CancelAll(); }

void CHttpClient::CancelAll() { UnregisterAll(); }

void CHttpClient::SetLimits(const HttpLimits& limits) {
  std::lock_guard lock(g_limitsMutex);
  g_limits = limits;
}

HttpLimits CHttpClient::Limits() {
  std::lock_guard lock(g_limitsMutex);
  return g_limits;
}

bool CHttpClient::Get(CHttpClient* owner, const char* url, HttpCallback callback) {
  return Request(owner, url, "", "", std::move(callback));
}

bool CHttpClient::GetWithCookie(CHttpClient* owner, const char* url, const char* cookie,
                                HttpCallback callback) {
  return Request(owner, url, cookie ? cookie : "", "", std::move(callback));
}

bool CHttpClient::GetWithAcceptHeaders(CHttpClient* owner, const char* url, HttpCallback callback) {
  return Request(owner, url, "", kAcceptHeaders, std::move(callback));
}

bool CHttpClient::Download(CHttpClient* owner, const char* url, const char* path,
                           DownloadCallback callback) {
  if (!url || !path) return false;
  HttpCallback adapter = [callback = std::move(callback), path = std::string(path)](
                             bool ok, const char* body, unsigned long length, const char*) {
    const int code = ok ? SaveBody(path.c_str(), body, length) : 1;
    callback(code, path.c_str());
    return true;
  };
  return Request(owner, url, "", "", std::move(adapter));
}

bool CHttpClient::Request(CHttpClient* owner, const char* url, const char* cookie,
                          const char* headers, HttpCallback callback) {
  if (!url || !owner) return false;
  InitialiseLibrary();
  const int requestId = CObserverManage::GetInstance()->NewEventId();
  // The completion adapter unregisters before the callback runs, so that the callback may start
  // new requests or cancel the owner.
  const int observer =
      owner->Register(requestId, [owner, requestId, callback = std::move(callback)](
                                     int observerId, ObserverWord ok, ObserverWord body,
                                     ObserverWord length, ObserverWord cookieText) {
        owner->Unregister(requestId, observerId);
        return callback(ok != 0, reinterpret_cast<const char*>(body),
                        static_cast<unsigned long>(length),
                        reinterpret_cast<const char*>(cookieText));
      });
  try {
    std::thread(RequestThreadProc, Job{url, cookie, headers, requestId, Limits()}).detach();
  } catch (const std::system_error&) {
    // No thread to be had (the system's thread or memory limits): the request is refused and
    // leaves nothing pending.
    owner->Unregister(requestId, observer);
    return false;
  }
  return true;
}

// Worker thread, named so that it can be told apart in a debugger or a thread listing.
void CHttpClient::RequestThreadProc(const Job& job) {
  pthread_setname_np(pthread_self(), kWorkerThreadName);
  char host[kHostBuffer] = {};
  char path[kPathBuffer] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path;
  if (!InternetCrackUrlA(job.url.c_str(), 0, 0, &parts)) {
    Publish(job.requestId, false, {}, {});
    return;
  }
  Perform(host, parts.nPort, path, job.headers, job.cookie, job.requestId, job.limits);
}

// Worker thread.
bool CHttpClient::Perform(const std::string& host, int port, const std::string& path,
                          const std::string& headers, const std::string& cookie, int requestId,
                          const HttpLimits& limits) {
  CurlHandle curl;
  if (!curl.handle) {
    Publish(requestId, false, {}, {});
    return false;
  }
  const std::string url = "http://" + host + ":" + std::to_string(port) + "/" +
                          path.substr(path.starts_with('/') ? 1 : 0);

  std::string headerText = headers;
  if (headerText.size() > 2 && headerText.compare(headerText.size() - 2, 2, "\r\n") == 0) {
    headerText.resize(headerText.size() - 2);
  }
  std::string body;
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  if (!cookie.empty()) curl_easy_setopt(curl.handle, CURLOPT_COOKIE, cookie.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &body);
  if (!headerText.empty()) {
    // One entry holding every line: the library sends it as it stands, followed by CR LF.
    curl.headers = curl_slist_append(nullptr, headerText.c_str());
    curl_easy_setopt(curl.handle, CURLOPT_HTTPHEADER, curl.headers);
  }
  curl_easy_setopt(curl.handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
  curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, limits.totalSeconds);

  const CURLcode result = curl_easy_perform(curl.handle);
  long status = 0;
  curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
  const bool ok = result == CURLE_OK && status == 200;
  const std::string cookieText = ok ? ReplyCookieText(curl.handle) : std::string();
  Publish(requestId, ok, body, cookieText);
  return result == CURLE_OK;
}

// Worker thread: blocks until the callback has run on the UI thread, so body and cookie stay
// valid meanwhile. Without a bus or a main window the event is dropped.
void CHttpClient::Publish(int requestId, bool ok, const std::string& body,
                          const std::string& cookie) {
  CObserverManage::Notify(ObserverEvent{static_cast<ObserverWord>(requestId), ok ? 1u : 0u,
                                        reinterpret_cast<ObserverWord>(body.c_str()),
                                        static_cast<ObserverWord>(body.size()),
                                        reinterpret_cast<ObserverWord>(cookie.c_str())});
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
