#pragma once
// The accounts of the stand-in API server: login codes handed out by the WeChat stand-in, the
// tokens they are exchanged for, and the "koa:sess" sessions that a token login opens. Nothing
// is kept across runs, so a token saved by an earlier run is refused (and the program falls
// back to the QR-code login, as it would with an expired token).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct Account {
  std::string token;
  std::string nickname;
  int chances = 0;
  std::int64_t balance = 0;  // hundredths
  int grantedClicks = 0;
  std::vector<std::string> history;  // what the account pages list, newest last
};

class Accounts {
 public:
  // A new login code of 32 letters, as the WeChat stand-in hands it out on confirmation.
  std::string IssueCode();
  // The token of a login code (the same for every exchange of that code), of tokenLength hex
  // digits; "" for an unknown code.
  std::string TokenForCode(const std::string& code, int chances, std::int64_t balance,
                           std::size_t tokenLength);
  bool KnowsToken(const std::string& token) const;
  // Opens a session of a known token and gives its cookie value, of valueLength hex digits.
  std::string OpenSession(const std::string& token, std::size_t valueLength);

  // Runs action on the account of the session that the Cookie header names; false when the
  // header names no live session.
  bool WithSession(const std::string& cookieHeader, const std::function<void(Account&)>& action);
  bool WithToken(const std::string& token, const std::function<void(Account&)>& action);

 private:
  mutable std::mutex m_mutex;
  std::set<std::string> m_codes;
  std::map<std::string, std::string> m_tokenOfCode;
  std::map<std::string, Account> m_accounts;      // by token
  std::map<std::string, std::string> m_sessions;  // cookie value -> token
};

// The value of the "koa:sess" cookie in a Cookie header, "" when there is none.
std::string SessionCookieValue(const std::string& cookieHeader);
