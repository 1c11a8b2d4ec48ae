#pragma once
// The asynchronous HTTP client. A caller names a request owner, a URL and a callback and returns
// at once; the transfer runs on one of a few shared worker threads and its result comes back on
// the UI thread through the event bus. Every request is plain HTTP GET to the URL's host and
// port (the scheme goes no further). The owner is how a component withdraws interest: cancelling
// or destroying it drops the callbacks of its requests, ends their transfers within a moment,
// and its requests still waiting for a worker are never sent.
//
// What the user asked for (Get, GetWithCookie, GetWithAcceptHeaders) is never queued behind the
// background (Download: pictures; reports sent in the background) nor behind the user's own
// reports: at most kMaxTransfers user and background requests are on the wire at once,
// kMaxTransfersPerHost of them to one host and port, and background ones hold at most
// kMaxBackgroundTransfers of them, kMaxBackgroundTransfersPerHost to one host, so a user's
// request always finds a transfer free, on the API's own host too. The user's reports (a click's,
// whose reply grants lottery chances) have kMaxReportTransfers of their own beside those, so that
// they never wait behind pictures and a slow server holds no more of the transfers with them.
// Waiting requests start users' first, then reports, then the background, each kind in the order
// made, as far as their host has room; completions never had an order. One more thread hands the
// results to the UI thread in the order the transfers ended, so that no worker waits for the UI
// thread.
//
// Transfers are bounded so that a silent or hostile server cannot hold a worker or exhaust
// memory: a connect time-out, a stall limit (shorter for pictures) and a total time that still
// leave room for a half-minute long poll, and a cap on the body held in memory. A bounded
// transfer completes as a failed one.

#include <cstddef>
#include <functional>
#include <string>

#include "CHttpWorkerPool.h"
#include "CObserverHolder.h"

// ok: the transfer finished without a library error and the status is 200. body (length bytes,
// followed by a zero byte that length does not count) and cookie ("" unless ok) are valid only
// while the callback runs. The result is not used.
using HttpCallback =
    std::function<bool(bool ok, const char* body, unsigned long length, const char* cookie)>;

// code: 0 saved (an existing file replaced whole), 1 request failed (no file touched), 2 the file
// could not be written whole (an existing file is left as it was). The result is not used.
using DownloadCallback = std::function<bool(int code, const char* path)>;

// The names of every worker thread and of the thread that hands their results over.
constexpr char kWorkerThreadName[] = "http-worker";
constexpr char kHandOverThreadName[] = "http-handover";

struct HttpLimits {
  long connectTimeoutSeconds = 10;
  // A transfer that moves no byte for this long is abandoned; the WeChat long poll holds its
  // reply for about 30 seconds.
  long stallSeconds = 45;
  // The whole transfer, however steadily the bytes come: a server that sends a byte now and then
  // never stalls, yet must not hold a worker for good.
  long totalSeconds = 120;
  // A picture that moves no byte for this long is a failed download.
  long downloadStallSeconds = 15;
};

class CHttpClient : public CObserverHolder {
 public:
  // A reply larger than this is no reply of any server the program talks to.
  static constexpr std::size_t kMaxBodyBytes = 16u << 20;
  // The longest URL sent, in characters. The longest the program makes, a token login with a
  // token of thousands of characters, stays far below it; the bound keeps a runaway URL from
  // costing each copy and each worker megabytes. A longer URL fails without a connection.
  static constexpr std::size_t kMaxUrlLength = 64u << 10;
  // Workers for the user's requests and the background, and so transfers, threads and sockets,
  // whatever the pages ask; the user's reports run beside them.
  static constexpr int kMaxTransfers = 6;
  // A few a host, as browsers do: one host's pictures leave workers for the API and login hosts.
  static constexpr int kMaxTransfersPerHost = 4;
  // Pictures and background reports: two transfers, one of them on each host, always stay for the
  // user.
  static constexpr int kMaxBackgroundTransfers = 4;
  static constexpr int kMaxBackgroundTransfersPerHost = 3;
  // The user's reports, on a lane of their own counted in none of the bounds above: one at a time,
  // so that they reach the server in order and a server that holds them holds one transfer.
  static constexpr int kMaxReportTransfers = 1;

  CHttpClient() = default;
  ~CHttpClient() override;

  // UI thread. False (nothing started, no callback ever) when url is null, there is no event bus,
  // or no worker thread runs and none could be started; otherwise true, and the callback runs
  // once on the UI thread unless the owner cancels first or the bus or the main window is gone
  // by then.
  static bool Get(CHttpClient* owner, const char* url, HttpCallback callback);
  // Sends the cookie text as the Cookie header (none when it is empty). A report gives its own
  // priority.
  static bool GetWithCookie(CHttpClient* owner, const char* url, const char* cookie,
                            HttpCallback callback,
                            CHttpWorkerPool::Priority priority = CHttpWorkerPool::Priority::User);
  // Adds the header lines "Accept-Language: zh-cn" and "Accept-Encoding:identity".
  static bool GetWithAcceptHeaders(CHttpClient* owner, const char* url, HttpCallback callback);
  // Writes the body to path (ANSI code page) on the worker before the callback runs; a download
  // whose owner cancelled before its file took the place of path leaves path as it was. A
  // background request, unless the user waits for this very picture (the QR code of a login).
  static bool Download(CHttpClient* owner, const char* url, const char* path,
                       DownloadCallback callback,
                       CHttpWorkerPool::Priority priority = CHttpWorkerPool::Priority::Background);

  // Drops the callbacks of every request still in flight, ends their transfers within a moment
  // and drops the requests still waiting for a worker; the owner takes new requests at once.
  void CancelAll();

  // The library's write callback: appends to the std::string given as target; refuses (and so
  // fails the transfer) once the body would pass kMaxBodyBytes.
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* target);

  // Every byte but ASCII letters, digits and "-._~" as %XX (upper-case hex).
  static std::string Escape(const std::string& text);

  // The library's global initialisation, once per process; every request makes sure of it
  // before its worker starts. Start-up may run it ahead, from any one thread.
  static void InitialiseLibrary();

  // The bounds given to requests started from now on.
  static void SetLimits(const HttpLimits& limits);
  static HttpLimits Limits();

  // Any thread. The requests of every owner made and not yet ended: a request ends once its
  // callback has run, or once it was dropped (its owner cancelled, it never got a worker, no bus
  // or main window took its result). Zero means no transfer, hand-over or callback is pending.
  static int RequestsInFlight();
  // Any thread. The transfer workers running: each counts until it has left the pool, which it
  // does once no job is left that it may take.
  static int WorkersRunning();
  // Any thread. The requests in flight that wait for a worker: their transfer has not started, as
  // the bounds hold it back until one of the running transfers ends.
  static int RequestsWaitingForWorker();

 private:
  struct Job;
  struct Reply;
  struct InFlight;
  // The event's four parameters, on the UI thread.
  using Completion = std::function<bool(ObserverWord, ObserverWord, ObserverWord, ObserverWord)>;
  // The completion of a plain request: the event carries ok, the body, its length and the cookie.
  static Completion Completing(HttpCallback callback);
  // savePath: null for a plain request; a download's worker writes the body there.
  static bool Request(CHttpClient* owner, const char* url, const char* cookie, const char* headers,
                      const char* savePath, CHttpWorkerPool::Priority priority,
                      Completion completion);
  static void RequestThreadProc(const Job& job, const CHttpWorkerPool::CancelFlag& cancel);
  // The transfer ends as a failed one once cancel is set.
  static bool Perform(const Job& job, const CHttpWorkerPool::CancelFlag& cancel, Reply& reply);
};
