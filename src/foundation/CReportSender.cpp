/*
 * Sends report requests through one static client shared by every sender, wrapping each reply so
 * that it is delivered only while the sender lives.
 */
#include "CReportSender.h"

namespace {

// Destroyed at exit, when it ends the reports still on the wire.
CHttpClient& ReportOwner() {
  static CHttpClient owner;
  return owner;
}

}  // namespace

bool CReportSender::Send(const std::string& url, const std::string& cookie, HttpCallback reply,
                         CHttpWorkerPool::Priority priority) const {
  HttpCallback whileAlive = [alive = std::weak_ptr(m_alive), reply = std::move(reply)](
                                bool ok, const char* body, unsigned long length,
                                const char* cookieText) {
    // The wrapper keeps only a weak reference to m_alive, so once it is gone the reply is dropped.
    if (reply && !alive.expired()) reply(ok, body, length, cookieText);
    return true;
  };
  return CHttpClient::GetWithCookie(&ReportOwner(), url.c_str(), cookie.c_str(),
                                    std::move(whileAlive), priority);
}
