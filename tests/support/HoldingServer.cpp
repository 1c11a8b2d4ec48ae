#include "support/HoldingServer.h"

HoldingServer::HoldingServer(int threads) : m_server(threads) { m_server.Hold(kKey); }

void HoldingServer::Hold(const std::string& pattern) {
  m_server.Get(pattern, [this](const httplib::Request& request, httplib::Response& response) {
    m_server.AwaitRelease(kKey);
    response.set_content(request.path, "application/octet-stream");
  });
}
