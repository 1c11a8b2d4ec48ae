#pragma once
// A loopback server whose replies wait until the test lets them go, so that requests pile up
// in the client the way they do against a slow or hostile server. The wait is bounded: the
// destructor releases every reply before the server stops.

#include <condition_variable>
#include <mutex>
#include <string>

#include "support/LoopbackServer.h"

class HoldingServer {
 public:
  // threads: how many held replies the server keeps at once.
  explicit HoldingServer(int threads = 8);
  ~HoldingServer();

  // A route whose replies (the request path as their body) wait for Release. Register routes,
  // then Start.
  void Hold(const std::string& pattern);
  void Start() { m_server.Start(); }
  LoopbackServer& Server() { return m_server; }
  std::string Url(const std::string& path) const { return m_server.Url(path); }

  void Release();
  // Requests that reached a held route so far.
  int Arrivals();
  // Blocks until that many arrived or the time-out (which only bounds a failure) passed.
  bool WaitForArrivals(int count, int timeoutMs = 10000);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_arrivals = 0;
  bool m_released = false;
  // Last: it stops (and joins its handlers) before the state above goes.
  LoopbackServer m_server;
};
