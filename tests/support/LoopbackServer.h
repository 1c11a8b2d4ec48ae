#pragma once
// An in-process HTTP server on 127.0.0.1 with an ephemeral port, for tests and benchmarks.
// Register one handler a route, then Start(); the destructor stops the server and joins its
// thread. Every request that reached a handler is also recorded (unless KeepRequests(false)).

#include <httplib.h>

#include <condition_variable>
#include <mutex>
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

 private:
  Handler Recording(Handler handler);

  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<httplib::Request> m_requests;
  bool m_keepRequests = true;
};
