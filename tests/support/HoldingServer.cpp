#include "support/HoldingServer.h"

#include <chrono>

HoldingServer::HoldingServer(int threads) : m_server(threads) {}

HoldingServer::~HoldingServer() { Release(); }

void HoldingServer::Hold(const std::string& pattern) {
  m_server.Get(pattern, [this](const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(m_mutex);
    ++m_arrivals;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_released; });
    response.set_content(request.path, "application/octet-stream");
  });
}

void HoldingServer::Release() {
  {
    std::lock_guard lock(m_mutex);
    m_released = true;
  }
  m_changed.notify_all();
}

int HoldingServer::Arrivals() {
  std::lock_guard lock(m_mutex);
  return m_arrivals;
}

bool HoldingServer::WaitForArrivals(int count, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_arrivals >= count; });
}
