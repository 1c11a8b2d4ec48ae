#pragma once
// A loopback TCP server that keeps every request byte for byte (request line, headers in their
// order and spelling, body) and answers each with one fixed response, for tests that check what
// goes on the wire. With an empty response it accepts, reads and never answers, holding the
// connection until the server is destroyed.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Reaper.h"

class RawHttpServer {
 public:
  explicit RawHttpServer(std::string response);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  // Requests whose path begins with pathPrefix get this response instead.
  void Answer(const std::string& pathPrefix, std::string response);

  int Port() const { return m_port; }
  std::string Url(const std::string& path) const;

  // The raw requests received so far, waiting (bounded) until there are `count`.
  std::vector<std::string> WaitForRequests(std::size_t count, int timeoutMs = kReaperMs);
  std::size_t Connections() const { return m_connections.load(); }
  // The connections taken so far, waiting (bounded) until there are `count`: the server takes
  // them on a thread of its own, maybe after the client has given up.
  std::size_t WaitForConnections(std::size_t count, int timeoutMs = kReaperMs);

  // A whole response: status line, the given header lines, Content-Length and the body.
  static std::string Response(int status, const std::string& body,
                              const std::vector<std::string>& headers = {});

 private:
  void AcceptLoop();
  void Serve(int client);

  std::string m_response;
  std::vector<std::pair<std::string, std::string>> m_answers;  // path prefix, response
  int m_listener = -1;
  int m_port = 0;
  int m_wake[2] = {-1, -1};
  std::atomic<std::size_t> m_connections{0};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<std::string> m_requests;
  std::vector<std::thread> m_clients;
};
