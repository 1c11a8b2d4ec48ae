#include "CHttpClient.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CHandOverThread.h"
#include "CHttpRequestJob.h"
#include "pictures/PictureHeader.h"
#include "win32/FileReplace.h"
#include "win32/PathText.h"
#include "win32/WinInet.h"

namespace {

constexpr char kAcceptHeaders[] = "Accept-Language: zh-cn\r\nAccept-Encoding:identity\r\n";
// A host name is at most 255 characters, as DNS allows.
constexpr std::size_t kHostBuffer = 256;

std::mutex g_limitsMutex;
HttpLimits g_limits;
std::atomic<int> g_requestsInFlight{0};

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

// Both are process-wide and never destroyed, though each type's destructor would wait for its
// threads: at exit the hand-over thread may be blocked handing a result to a UI thread that no
// longer takes messages, which no wait would ever see end; the process's end stops them instead.
CHttpWorkerPool& Workers() {
  static CHttpWorkerPool* pool = new CHttpWorkerPool(
      {CHttpClient::kMaxTransfers, CHttpClient::kMaxTransfersPerHost,
       CHttpClient::kMaxBackgroundTransfers, CHttpClient::kMaxBackgroundTransfersPerHost,
       CHttpClient::kMaxReportTransfers},
      kWorkerThreadName);
  return *pool;
}

CHandOverThread& HandOvers() {
  static CHandOverThread* thread = new CHandOverThread(kHandOverThreadName);
  return *thread;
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
  if (!HandOvers().Submit({requestId, publish})) publish();
}

// Worker: the download's file step. An owner that cancelled wants no file, even one that
// cancels while the body is being written: the file takes the target's place only under the
// cancel flag, so once the cancel has returned it never does.
int SaveDownload(const std::string& path, const std::string& body,
                 const CHttpWorkerPool::CancelFlag& cancel) {
  const std::string target = FileSystemPath(path.c_str());
  const std::optional<std::string> beside = WriteBesideFile(target, body);
  if (!beside) return 2;
  bool inPlace = false;
  const bool wanted = cancel.RunUnlessSet([&] { inPlace = PutInPlace(*beside, target); });
  if (!inPlace) RemoveBesideFile(*beside);
  return !wanted ? 1 : inPlace ? 0 : 2;
}

}  // namespace

// One request's share of the in-flight count, held by whatever still carries the request (its
// queued or running job, its queued or running hand-over); the last to let go ends it.
struct CHttpClient::InFlight {
  InFlight() { g_requestsInFlight.fetch_add(1, std::memory_order_relaxed); }
  ~InFlight() { g_requestsInFlight.fetch_sub(1, std::memory_order_release); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

CHttpClient::~CHttpClient() { CancelAll(); }

void CHttpClient::CancelAll() {
  std::vector<int> requests;
  for (const Subscription& request : GetSubscriptions()) requests.push_back(request.first);
  Workers().Cancel(requests);
  for (const int request : requests) HandOvers().Cancel(request);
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

int CHttpClient::WorkersRunning() { return Workers().WorkersRunning(); }

int CHttpClient::RequestsWaitingForWorker() { return Workers().Queued(); }

bool CHttpClient::Get(CHttpClient* owner, const char* url, HttpCallback callback) {
  return GetWithCookie(owner, url, "", std::move(callback));
}

bool CHttpClient::GetWithCookie(CHttpClient* owner, const char* url, const char* cookie,
                                HttpCallback callback, CHttpWorkerPool::Priority priority) {
  return Request(owner, url, cookie ? cookie : "", "", nullptr, priority,
                 Completing(std::move(callback)));
}

bool CHttpClient::GetWithAcceptHeaders(CHttpClient* owner, const char* url, HttpCallback callback) {
  return Request(owner, url, "", kAcceptHeaders, nullptr, CHttpWorkerPool::Priority::User,
                 Completing(std::move(callback)));
}

CHttpClient::Completion CHttpClient::Completing(HttpCallback callback) {
  return [callback = std::move(callback)](ObserverWord ok, ObserverWord body, ObserverWord length,
                                          ObserverWord cookie) {
    return callback(ok != 0, reinterpret_cast<const char*>(body),
                    static_cast<unsigned long>(length), reinterpret_cast<const char*>(cookie));
  };
}

bool CHttpClient::Download(CHttpClient* owner, const char* url, const char* path,
                           DownloadCallback callback, CHttpWorkerPool::Priority priority) {
  if (!path) return false;
  // The worker has written the file already; the event carries only the code.
  Completion adapter = [callback = std::move(callback), path = std::string(path)](
                           ObserverWord code, ObserverWord, ObserverWord, ObserverWord) {
    callback(static_cast<int>(code), path.c_str());
    return true;
  };
  return Request(owner, url, "", "", path, priority, std::move(adapter));
}

bool CHttpClient::Request(CHttpClient* owner, const char* url, const char* cookie,
                          const char* headers, const char* savePath,
                          CHttpWorkerPool::Priority priority, Completion completion) {
  CObserverManage* bus = CObserverManage::GetInstance();
  if (!url || !owner || !bus) return false;
  InitialiseLibrary();
  const int requestId = bus->NewEventId();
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
  if (!Workers().Submit({requestId, std::move(key), priority,
                         [job = std::move(job)](const CHttpWorkerPool::CancelFlag& cancel) {
                           RequestThreadProc(job, cancel);
                         }})) {
    owner->Unregister(requestId, observer);
    return false;
  }
  return true;
}

// Worker thread: one request, from the transfer to its hand-over.
void CHttpClient::RequestThreadProc(const Job& job, const CHttpWorkerPool::CancelFlag& cancel) {
  // At shut-down the requests still waiting go nowhere: nobody is left to take their results.
  if (!CObserverManage::GetInstance()) return;
  const int id = job.requestId;
  auto reply = std::make_shared<Reply>();
  Perform(job, cancel, *reply);
  if (job.savePath) {
    // The file is written here, off the UI thread; only the code waits for the UI thread. Every
    // download is a picture: one that cannot be shown is a failed download.
    const int code = reply->ok && IsShowablePicture(reply->body)
                         ? SaveDownload(*job.savePath, reply->body, cancel)
                         : 1;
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
