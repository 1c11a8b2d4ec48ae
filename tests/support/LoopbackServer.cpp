#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
constexpr int kBacklog = 256;
// Set while the handler running on this thread had a hold time out: its reply must not pass for
// the released one.
thread_local bool t_holdTimedOut = false;
}  // namespace

LoopbackServer::LoopbackServer(int threads) {
  if (threads > 0) m_server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  int listener = -1;
  m_server.set_socket_options([&listener](socket_t socket) {
    httplib::default_socket_options(socket);
    listener = socket;
  });
  m_port = m_server.bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("cannot bind a loopback port");
  // The library listens with a backlog of 5: a burst of connections would lose SYNs and wait a
  // second for their retransmission. Listening again only enlarges the queue.
  ::listen(listener, kBacklog);
}

LoopbackServer::~LoopbackServer() {
  EndHolds();
  m_server.stop();
  if (m_thread.joinable()) m_thread.join();
}

LoopbackServer::Handler LoopbackServer::Recording(Handler handler) {
  return [this, handler = std::move(handler)](const httplib::Request& request,
                                              httplib::Response& response) {
    t_holdTimedOut = false;
    handler(request, response);
    if (t_holdTimedOut) {
      response = httplib::Response();
      response.status = 504;
    }
    std::lock_guard lock(m_mutex);
    if (m_keepRequests) m_requests.push_back(request);
    m_arrived.notify_all();
  };
}

void LoopbackServer::Get(const std::string& pattern, Handler handler) {
  m_server.Get(pattern, Recording(std::move(handler)));
}

void LoopbackServer::Post(const std::string& pattern, Handler handler) {
  m_server.Post(pattern, Recording(std::move(handler)));
}

void LoopbackServer::Start() {
  // Bound already: connections made before the loop runs wait in the backlog.
  m_thread = std::thread([this] { m_server.listen_after_bind(); });
  // stop() does nothing before the loop runs, so a server stopped that early would never end:
  // Start returns once the loop is running.
  while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<httplib::Request> LoopbackServer::WaitForRequests(std::size_t count, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                     [&] { return m_requests.size() >= count; });
  return m_requests;
}

void LoopbackServer::Hold(const std::string& key) {
  std::lock_guard lock(m_holdMutex);
  m_held.insert(key);
}

void LoopbackServer::Release(const std::string& key) {
  {
    std::lock_guard lock(m_holdMutex);
    m_held.erase(key);
  }
  m_holdsChanged.notify_all();
}

void LoopbackServer::ReleaseAll() {
  {
    std::lock_guard lock(m_holdMutex);
    m_held.clear();
  }
  m_holdsChanged.notify_all();
}

void LoopbackServer::EndHolds() {
  {
    std::lock_guard lock(m_holdMutex);
    m_holdsEnded = true;
  }
  m_holdsChanged.notify_all();
}

template <typename Done>
bool LoopbackServer::AwaitLocked(std::unique_lock<std::mutex>& lock, const std::string& key,
                                 std::map<std::string, int>& waiting, Done done) {
  ++waiting[key];
  const bool ended = m_holdsChanged.wait_for(lock, std::chrono::milliseconds(kHoldTimeoutMs),
                                             [&] { return m_holdsEnded || done(); });
  --waiting[key];
  if (!ended) {
    t_holdTimedOut = true;
    ADD_FAILURE() << "a reply held under \"" << key << "\" was still held after " << kHoldTimeoutMs
                  << " ms";
  }
  return ended && !m_holdsEnded;
}

bool LoopbackServer::AwaitRelease(const std::string& key) {
  std::unique_lock lock(m_holdMutex);
  ++m_arrivals[key];
  m_holdsChanged.notify_all();
  // Only a reply that is really held counts as waiting: one passing an open key is on its way,
  // and a test that waits for the program's requests to settle must wait for it.
  if (m_holdsEnded) return false;
  if (!m_held.count(key)) return true;
  return AwaitLocked(lock, key, m_waitingOnHold, [&] { return !m_held.count(key); });
}

bool LoopbackServer::Pause(int ms) {
  std::unique_lock lock(m_holdMutex);
  return !m_holdsChanged.wait_for(lock, std::chrono::milliseconds(ms),
                                  [this] { return m_holdsEnded; });
}

void LoopbackServer::Script(const std::string& key, std::string body) {
  {
    std::lock_guard lock(m_holdMutex);
    m_scripted[key].push_back(std::move(body));
  }
  m_holdsChanged.notify_all();
}

std::optional<std::string> LoopbackServer::AwaitScripted(const std::string& key) {
  std::unique_lock lock(m_holdMutex);
  ++m_arrivals[key];
  m_holdsChanged.notify_all();
  std::deque<std::string>& bodies = m_scripted[key];
  if (!AwaitLocked(lock, key, m_waitingForScript, [&] { return !bodies.empty(); }))
    return std::nullopt;
  std::string body = std::move(bodies.front());
  bodies.pop_front();
  return body;
}

std::size_t LoopbackServer::Waiting() const {
  // Counted from the holds and scripts rather than from the handlers themselves: a handler let
  // go is on its way from the moment its key is released, before it wakes.
  std::lock_guard lock(m_holdMutex);
  if (m_holdsEnded) return 0;
  std::size_t waiting = 0;
  for (const auto& [key, count] : m_waitingOnHold)
    if (m_held.count(key)) waiting += count;
  for (const auto& [key, count] : m_waitingForScript) {
    const auto bodies = m_scripted.find(key);
    const int given = bodies == m_scripted.end() ? 0 : static_cast<int>(bodies->second.size());
    waiting += count > given ? count - given : 0;
  }
  return waiting;
}

int LoopbackServer::Arrivals(const std::string& key) const {
  std::lock_guard lock(m_holdMutex);
  const auto found = m_arrivals.find(key);
  return found == m_arrivals.end() ? 0 : found->second;
}

bool LoopbackServer::WaitForArrivals(const std::string& key, int count, int timeoutMs) {
  std::unique_lock lock(m_holdMutex);
  return m_holdsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    const auto found = m_arrivals.find(key);
    return found != m_arrivals.end() && found->second >= count;
  });
}
