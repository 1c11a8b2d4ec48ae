#pragma once
// An in-process HTTP server on 127.0.0.1 with an ephemeral port, for tests and benchmarks.
// Register one handler a route, then Start(); the destructor stops the server and joins its
// thread. Every request that reached a handler is also recorded (unless KeepRequests(false)).
// Replies can be held: a handler that calls AwaitRelease(key) waits while the test holds that
// key, the way a slow server keeps the program's requests in flight.

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
  std::vector<httplib::Request> WaitForRequests(std::size_t count, int timeoutMs = 10000);

  // Held replies, by a key of the test's choosing. A hold is bounded by kHoldTimeoutMs, so a
  // forgotten one costs a time-out rather than a hung test, and the destructor releases every
  // hold before the server stops.
  static constexpr int kHoldTimeoutMs = 30000;
  void Hold(const std::string& key);
  void Release(const std::string& key);
  void ReleaseAll();
  // Called by a handler: returns once the key is not held.
  void AwaitRelease(const std::string& key);
  // Handlers waiting on a hold right now.
  std::size_t Waiting() const;
  // Handlers that reached AwaitRelease(key) so far, and a wait (bounding a failure only) for
  // that many.
  int Arrivals(const std::string& key) const;
  bool WaitForArrivals(const std::string& key, int count, int timeoutMs = 10000);

 private:
  Handler Recording(Handler handler);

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
  std::size_t m_waiting = 0;
  bool m_stopping = false;
};
