#pragma once
// A loopback server whose routes reply (a small picture, then the request path) only once the
// test lets them go, so that requests pile up in the client the way they do against a slow or
// hostile server. The holding itself is the loopback server's.

#include <string>

#include "support/LoopbackServer.h"

class HoldingServer {
 public:
  // threads: how many held replies the server keeps at once.
  explicit HoldingServer(int threads = 8);

  // A route whose replies wait for Release. Register routes, then Start.
  void Hold(const std::string& pattern);
  void Start() { m_server.Start(); }
  LoopbackServer& Server() { return m_server; }
  std::string Url(const std::string& path) const { return m_server.Url(path); }

  void Release() { m_server.Release(kKey); }
  // What a held route replies to a request for path: a picture, as downloads must be.
  static std::string Body(const std::string& path);
  // Requests that reached a held route so far.
  int Arrivals() const { return m_server.Arrivals(kKey); }
  // Blocks until that many arrived or the time-out (which only bounds a failure) passed.
  bool WaitForArrivals(int count, int timeoutMs = kReaperMs) {
    return m_server.WaitForArrivals(kKey, count, timeoutMs);
  }

 private:
  static constexpr const char* kKey = "held";
  LoopbackServer m_server;
};
