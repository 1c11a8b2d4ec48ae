#pragma once
// The reports the server is sent (the goods shown, a detail opened, the usage report): every one
// goes out behind what the user asked for. Most go in the background; the user's own (a detail
// opened, whose reply grants lottery chances) go ahead of it on a lane of their own, one at a
// time. They run under one request owner that lives as long as the process and that nothing
// cancels, so a page that drops its own requests (a new list, closing) never drops a report
// still waiting for a worker. A reply is wanted only while its
// sender lives: it reaches the sender's callback then, and nothing once the sender is gone.

#include <memory>
#include <string>

#include "CHttpClient.h"

class CReportSender {
 public:
  CReportSender() = default;
  CReportSender(const CReportSender&) = delete;
  CReportSender& operator=(const CReportSender&) = delete;

  // UI thread. A GET of url with the cookie text (none when empty), in the background unless
  // priority says otherwise (Report: the user's own); reply, when given, runs on the UI thread if
  // this sender still lives. False as CHttpClient::Get.
  bool Send(const std::string& url, const std::string& cookie, HttpCallback reply = {},
            CHttpWorkerPool::Priority priority = CHttpWorkerPool::Priority::Background) const;

 private:
  // Expires with the sender; the replies look at it on the UI thread.
  std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
