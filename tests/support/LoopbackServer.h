#pragma once
// An in-process HTTP server on 127.0.0.1 with an ephemeral port, for tests and benchmarks.
// Register one handler a route, then Start(); the destructor stops the server and joins its
// thread. Every request that reached a handler is also recorded (unless KeepRequests(false)).
// Replies can be held, which is the one way a test holds one: a handler that calls
// AwaitRelease(key) waits while the test holds that key, the way a slow server keeps the
// program's requests in flight, and one that calls AwaitScripted(key) waits for the next reply
// the test scripts under that key. A hold that outlasts kHoldTimeoutMs fails the test, and its
// reply goes as a 504 rather than as the one the test meant.

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/Reaper.h"

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // threads: how many requests are served at once (0: the library's default).
  explicit LoopbackServer(int threads = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  void Start();
  // Benchmarks that send many requests keep none (the default is to keep them all).
  void KeepRequests(bool keep) { m_keepRequests = keep; }

  int Port() const { return m_port; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(const std::string& path) const;

  // Blocks until `count` requests were handled or the time-out (which only bounds a failure)
  // passed; returns the requests seen so far.
  std::vector<httplib::Request> WaitForRequests(std::size_t count, int timeoutMs = kReaperMs);

  // Held replies, by a key of the test's choosing. A hold is bounded by kHoldTimeoutMs, so a
  // forgotten one costs a failed test rather than a hung one, and the destructor ends the holds
  // before the server stops.
  static constexpr int kHoldTimeoutMs = 2 * kReaperMs;
  void Hold(const std::string& key);
  void Release(const std::string& key);
  void ReleaseAll();
  // For a fixture's end, before the program's windows go: every hold and every wait for a
  // scripted reply ends now and any later one at once, so that no request of the program is
  // left waiting.
  void EndHolds();
  // Called by a handler: returns once the key is not held; false when the hold timed out or
  // the holds ended first.
  bool AwaitRelease(const std::string& key);
  // Scripted replies: the bodies of a key go to the handlers that ask for one, in the order the
  // test gave them.
  void Script(const std::string& key, std::string body);
  // Called by a handler: the key's next body, waiting until the test scripts one; none when the
  // wait timed out or the holds ended first.
  std::optional<std::string> AwaitScripted(const std::string& key);
  // Called by a handler that paces its reply (a byte now and then): waits that long, and false
  // once the holds ended, so that a paced reply ends with the test too.
  bool Pause(int ms);
  // Handlers waiting on a key still held, or for a scripted reply not yet given.
  std::size_t Waiting() const;
  // Handlers that reached AwaitRelease(key) or AwaitScripted(key) so far, and a wait (bounding
  // a failure only) for that many.
  int Arrivals(const std::string& key) const;
  bool WaitForArrivals(const std::string& key, int count, int timeoutMs = kReaperMs);

 private:
  Handler Recording(Handler handler);
  // Caller holds m_holdMutex; waits until `done` holds, counted as waiting. False when it timed
  // out (which fails the test) or the holds ended first.
  template <typename Done>
  bool AwaitLocked(std::unique_lock<std::mutex>& lock, const std::string& key,
                   std::map<std::string, int>& waiting, Done done);

  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<httplib::Request> m_requests;
  bool m_keepRequests = true;

  mutable std::mutex m_holdMutex;
  std::condition_variable m_holdsChanged;
  std::set<std::string> m_held;
  std::map<std::string, int> m_arrivals;
  std::map<std::string, std::deque<std::string>> m_scripted;
  // Handlers waiting, by key: on a hold, for a scripted reply.
  std::map<std::string, int> m_waitingOnHold;
  std::map<std::string, int> m_waitingForScript;
  bool m_holdsEnded = false;
};
