#pragma once
// The WeChat QR-code logins in progress: each uuid counts its scan and confirm polls and
// answers them as the outcome script says, in the texts that the program looks for
// ("window.wx_errcode=404" scanned, 403 cancelled, 405 confirmed with "window.wx_code='...'",
// 402 expired, 408 nothing new).

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Accounts.h"
#include "OutcomeScript.h"

struct PollAnswer {
  std::string body;
  bool nothingNew = false;  // hold the poll before answering, as a long poll does
};

class QrLogins {
 public:
  // A new login and its uuid: 16 letters.
  std::string Start();
  bool Knows(const std::string& uuid) const;
  PollAnswer Poll(const std::string& uuid, bool confirmPoll, const OutcomeScript& script,
                  Accounts& accounts);

  static std::string Reply(int code, const std::string& loginCode = "");

 private:
  struct Login {
    int scanPolls = 0;
    int confirmPolls = 0;
    bool cancelled = false;
  };
  static constexpr std::size_t kMaxLogins = 256;

  mutable std::mutex m_mutex;
  std::map<std::string, Login> m_logins;
  std::deque<std::string> m_order;  // oldest first, so that forgotten logins stay bounded
};
