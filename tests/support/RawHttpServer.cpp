/*
 * The constructor binds the loopback address with port 0, so the system picks a free port, and
 * starts an acceptor thread. Each accepted connection gets its own thread running Serve, which
 * reads one request, records it and answers once. A pipe is the shutdown signal: every poll
 * watches its read end, and closing the write end makes it readable for all of them at once.
 */
#include "support/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

// The Content-Length of a request head, 0 when it has none.
std::size_t ContentLength(const std::string& head) {
  // Header names match only just after a CRLF, so the request line is never taken for one. The
  // first match wins, and strtoul skips the space after the colon.
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (strncasecmp(head.c_str() + at, "Content-Length:", 15) == 0) {
      return std::strtoul(head.c_str() + at + 15, nullptr, 10);
    }
  }
  return 0;
}

bool ExpectsContinue(const std::string& head) {
  for (std::size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos;) {
    at += 2;
    if (strncasecmp(head.c_str() + at, "Expect: 100-continue", 20) == 0) return true;
  }
  return false;
}

void SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE. Any
    // error ends the send with the rest unsent.
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

RawHttpServer::RawHttpServer(std::string response) : m_response(std::move(response)) {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (m_listener < 0 ||
      bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, 64) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe(m_wake) != 0) {
    throw std::runtime_error("cannot open a loopback socket");
  }
  m_port = ntohs(address.sin_port);
  m_acceptor = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
  close(m_wake[1]);  // wakes the acceptor and every silent connection
  // The acceptor is joined before m_clients is walked, because it appends to that vector.
  m_acceptor.join();
  for (auto& client : m_clients) client.join();
  // The read end is closed only after every thread that polls it has ended.
  close(m_wake[0]);
  close(m_listener);
}

std::string RawHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string RawHttpServer::Response(int status, const std::string& body,
                                    const std::vector<std::string>& headers) {
  std::string text =
      "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") + "\r\n";
  for (const auto& line : headers) text += line + "\r\n";
  // For example, Response(404, "no") gives "HTTP/1.1 404 Status", then "Content-Length: 2" and
  // "Connection: close", a blank line and "no".
  text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return text + body;
}

void RawHttpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // The wake is checked before accepting, so a shutdown wins over a pending connection.
    if (fds[1].revents) return;
    const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(m_mutex);
    ++m_connections;
    m_arrived.notify_all();
    m_clients.emplace_back([this, client] { Serve(client); });
  }
}

void RawHttpServer::Serve(int client) {
  std::string request;
  std::size_t wanted = std::string::npos;
  bool continued = false;
  char buffer[16384];
  while (request.size() < wanted) {
    pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    // A peer that closes, or a shutdown, ends the read early, and the partial request is still
    // recorded.
    if (poll(fds, 2, -1) < 0 || fds[1].revents) break;
    const ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
    const auto headEnd = request.find("\r\n\r\n");
    if (wanted == std::string::npos && headEnd != std::string::npos) {
      const std::string head = request.substr(0, headEnd + 2);
      // For example, a head ending at offset 100 with Content-Length: 5 makes wanted 109; without
      // that header the request ends at the blank line.
      wanted = headEnd + 4 + ContentLength(head);
      if (!continued && ExpectsContinue(head)) {
        SendAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
        continued = true;
      }
    }
  }
  {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    m_arrived.notify_all();
  }
  std::string response = m_response;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [prefix, answer] : m_answers) {
      // With no space, find gives npos and adding 1 wraps to 0, which skips the prefix test. Every
      // matching prefix overwrites response, so the last matching Answer wins.
      const std::size_t path = request.find(' ') + 1;
      if (path != 0 && request.compare(path, prefix.size(), prefix) == 0) response = answer;
    }
  }
  if (response.empty()) {
    // An empty response leaves the connection open until the destructor closes the wake pipe.
    pollfd wake{m_wake[0], POLLIN, 0};
    poll(&wake, 1, -1);
  } else {
    SendAll(client, response);
  }
  close(client);
}

void RawHttpServer::Answer(const std::string& pathPrefix, std::string response) {
  std::lock_guard lock(m_mutex);
  m_answers.emplace_back(pathPrefix, std::move(response));
}

std::size_t RawHttpServer::WaitForConnections(std::size_t count, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                     [&] { return m_connections.load() >= count; });
  // The count is returned even when the wait timed out.
  return m_connections.load();
}

std::vector<std::string> RawHttpServer::WaitForRequests(std::size_t count, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                     [&] { return m_requests.size() >= count; });
  return m_requests;
}
