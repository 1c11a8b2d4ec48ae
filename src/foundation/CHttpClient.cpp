#include "CHttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "CHttpWorkerPool.h"
#include "SessionCookie.h"
#include "win32/Files.h"
#include "win32/Handle.h"
#include "win32/LastError.h"
#include "win32/PathText.h"
#include "win32/WinInet.h"

namespace {

constexpr char kAcceptHeaders[] = "Accept-Language: zh-cn\r\nAccept-Encoding:identity\r\n";
// A host name is at most 255 characters, as DNS allows.
constexpr std::size_t kHostBuffer = 256;
constexpr int kPartialNameAttempts = 8;

std::mutex g_limitsMutex;
HttpLimits g_limits;
std::atomic<int> g_requestsInFlight{0};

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

struct SplitUrl {
  std::string host;
  int port = 0;
  std::string path;  // with the query
};

// The path buffer is as long as the URL, which the path with its query cannot outgrow.
std::optional<SplitUrl> Split(const char* url) {
  const std::size_t length = strnlen(url, CHttpClient::kMaxUrlLength + 1);
  if (length > CHttpClient::kMaxUrlLength) return std::nullopt;
  char host[kHostBuffer] = {};
  std::string path(length + 1, '\0');
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  if (!InternetCrackUrlA(url, 0, 0, &parts)) return std::nullopt;
  path.resize(parts.dwUrlPathLength);
  return SplitUrl{host, parts.nPort, std::move(path)};
}

}  // namespace

void CHttpClient::InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request's share of the in-flight count, held by whatever still carries the request (its
// queued or running job, its queued or running hand-over); the last to let go ends it.
struct CHttpClient::InFlight {
  InFlight() { g_requestsInFlight.fetch_add(1, std::memory_order_relaxed); }
  ~InFlight() { g_requestsInFlight.fetch_sub(1, std::memory_order_release); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

struct CHttpClient::Job {
  // Split on the UI thread, since the host and port decide when the request may start; none
  // when the URL cannot be split.
  std::optional<SplitUrl> target;
  std::string cookie;
  std::string headers;
  std::optional<std::string> savePath;
  int requestId;
  HttpLimits limits;
  std::shared_ptr<InFlight> inFlight;
};

struct CHttpClient::Reply {
  bool ok = false;
  std::string body;
  std::string cookie;
};

namespace {

// Both pools are never freed: their detached threads may still be finishing while the process
// ends.
CHttpWorkerPool& Workers() {
  static CHttpWorkerPool* pool = new CHttpWorkerPool(
      CHttpClient::kMaxTransfers, CHttpClient::kMaxTransfersPerHost, kWorkerThreadName);
  return *pool;
}

// One thread hands the results to the UI thread, in the order the transfers ended. The UI thread
// takes them one at a time anyway, and so a worker never waits for it: a busy UI thread, or one
// waiting for a request to reach its server, never holds up the transfers.
CHttpWorkerPool& HandOvers() {
  static CHttpWorkerPool* pool = new CHttpWorkerPool(1, 1, kWorkerThreadName);
  return *pool;
}

// Any thread but the UI thread: blocks until the callback has run on the UI thread, so whatever
// the event points to stays valid meanwhile. Without a bus or a main window the event is dropped.
void Publish(int requestId, ObserverWord param1, ObserverWord param2 = 0, ObserverWord param3 = 0,
             ObserverWord param4 = 0) {
  CObserverManage::Notify(
      ObserverEvent{static_cast<ObserverWord>(requestId), param1, param2, param3, param4});
}

// Worker: queues the result's publication for the hand-over thread (which keeps what publish
// points to alive until it has run); without a thread to be had, publishes from here.
void HandOver(int requestId, const std::function<void()>& publish) {
  if (!HandOvers().Submit({requestId, {}, publish})) publish();
}

}  // namespace

CHttpClient::~CHttpClient() { CancelAll(); }

void CHttpClient::CancelAll() {
  for (const Subscription& request : GetSubscriptions()) {
    Workers().Cancel(request.first);
    HandOvers().Cancel(request.first);
  }
  UnregisterAll();
}

void CHttpClient::SetLimits(const HttpLimits& limits) {
  std::lock_guard lock(g_limitsMutex);
  g_limits = limits;
}

HttpLimits CHttpClient::Limits() {
  std::lock_guard lock(g_limitsMutex);
  return g_limits;
}

int CHttpClient::RequestsInFlight() { return g_requestsInFlight.load(std::memory_order_acquire); }

bool CHttpClient::Get(CHttpClient* owner, const char* url, HttpCallback callback) {
  return GetWithCookie(owner, url, "", std::move(callback));
}

bool CHttpClient::GetWithCookie(CHttpClient* owner, const char* url, const char* cookie,
                                HttpCallback callback) {
  return Request(owner, url, cookie ? cookie : "", "", nullptr, Completing(std::move(callback)));
}

bool CHttpClient::GetWithAcceptHeaders(CHttpClient* owner, const char* url, HttpCallback callback) {
  return Request(owner, url, "", kAcceptHeaders, nullptr, Completing(std::move(callback)));
}

CHttpClient::Completion CHttpClient::Completing(HttpCallback callback) {
  return [callback = std::move(callback)](ObserverWord ok, ObserverWord body, ObserverWord length,
                                          ObserverWord cookie) {
    return callback(ok != 0, reinterpret_cast<const char*>(body),
                    static_cast<unsigned long>(length), reinterpret_cast<const char*>(cookie));
  };
}

bool CHttpClient::Download(CHttpClient* owner, const char* url, const char* path,
                           DownloadCallback callback) {
  if (!path) return false;
  // The worker has written the file already; the event carries only the code.
  Completion adapter = [callback = std::move(callback), path = std::string(path)](
                           ObserverWord code, ObserverWord, ObserverWord, ObserverWord) {
    callback(static_cast<int>(code), path.c_str());
    return true;
  };
  return Request(owner, url, "", "", path, std::move(adapter));
}

bool CHttpClient::Request(CHttpClient* owner, const char* url, const char* cookie,
                          const char* headers, const char* savePath, Completion completion) {
  if (!url || !owner) return false;
  InitialiseLibrary();
  const int requestId = CObserverManage::GetInstance()->NewEventId();
  // The completion adapter unregisters before the callback runs, so that the callback may start
  // new requests or cancel the owner.
  const int observer = owner->Register(
      requestId,
      [owner, requestId, completion = std::move(completion)](
          int observerId, ObserverWord p1, ObserverWord p2, ObserverWord p3, ObserverWord p4) {
        owner->Unregister(requestId, observerId);
        return completion(p1, p2, p3, p4);
      });

  std::optional<std::string> saveTo;
  if (savePath) saveTo = savePath;
  Job job{.target = Split(url),
          .cookie = cookie,
          .headers = headers,
          .savePath = std::move(saveTo),
          .requestId = requestId,
          .limits = Limits(),
          .inFlight = std::make_shared<InFlight>()};
  std::string key =
      job.target ? job.target->host + ":" + std::to_string(job.target->port) : std::string();
  if (!Workers().Submit(
          {requestId, std::move(key), [job = std::move(job)] { RequestThreadProc(job); }})) {
    owner->Unregister(requestId, observer);
    return false;
  }
  return true;
}

// Worker thread: one request, from the transfer to the end of its callback on the UI thread.
void CHttpClient::RequestThreadProc(const Job& job) {
  // At shut-down the requests still waiting go nowhere: nobody is left to take their results.
  if (!CObserverManage::GetInstance()) return;
  const int id = job.requestId;
  auto reply = std::make_shared<Reply>();
  // An unsplittable URL fails without a connection.
  if (job.target) {
    Perform(job.target->host, job.target->port, job.target->path, job.headers, job.cookie,
            job.limits, *reply);
  }
  if (job.savePath) {
    // The file is written here, off the UI thread; an owner that has given up wants no file
    // (and will not see the code). Only the code waits for the UI thread, not the body.
    int code = 1;
    if (reply->ok && !Workers().Cancelled(id))
      code = SaveBody(job.savePath->c_str(), reply->body.data(), reply->body.size());
    HandOver(id,
             [id, code, inFlight = job.inFlight] { Publish(id, static_cast<ObserverWord>(code)); });
    return;
  }
  HandOver(id, [id, reply, inFlight = job.inFlight] {
    Publish(id, reply->ok ? 1u : 0u, reinterpret_cast<ObserverWord>(reply->body.c_str()),
            static_cast<ObserverWord>(reply->body.size()),
            reinterpret_cast<ObserverWord>(reply->cookie.c_str()));
  });
}

// Worker thread.
bool CHttpClient::Perform(const std::string& host, int port, const std::string& path,
                          const std::string& headers, const std::string& cookie,
                          const HttpLimits& limits, Reply& reply) {
  CurlHandle curl;
  if (!curl.handle) return false;
  const std::string url = "http://" + host + ":" + std::to_string(port) + "/" +
                          path.substr(path.starts_with('/') ? 1 : 0);

  std::string headerText = headers;
  if (headerText.size() > 2 && headerText.compare(headerText.size() - 2, 2, "\r\n") == 0) {
    headerText.resize(headerText.size() - 2);
  }
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  if (!cookie.empty()) curl_easy_setopt(curl.handle, CURLOPT_COOKIE, cookie.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &reply.body);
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
