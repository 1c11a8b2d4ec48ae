/*
 * Routes added by Hold all wait on one shared key until Release, then reply with a 1x1 PNG
 * followed by the request path.
 */
#include "support/HoldingServer.h"

#include "support/BlankPng.h"

HoldingServer::HoldingServer(int threads) : m_server(threads) { m_server.Hold(kKey); }

void HoldingServer::Hold(const std::string& pattern) {
  m_server.Get(pattern, [this](const httplib::Request& request, httplib::Response& response) {
    m_server.AwaitRelease(kKey);
    response.set_content(HoldingServer::Body(request.path), "image/png");
  });
}

std::string HoldingServer::Body(const std::string& path) { return BlankPng(1, 1) + path; }
