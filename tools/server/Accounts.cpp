/*
 * Holds all accounts in memory behind one mutex. A code from IssueCode becomes a token through
 * TokenForCode, which also creates the account. OpenSession maps a random cookie value to a token,
 * and WithSession or WithToken find an account and run a caller's action on it under the lock.
 * Nothing here ever removes a code, token or session.
 */
#include "Accounts.h"

#include "RandomText.h"

std::string Accounts::IssueCode() {
  std::string code = RandomText(32, kLetters);
  std::lock_guard lock(m_mutex);
  m_codes.insert(code);
  return code;
}

std::string Accounts::TokenForCode(const std::string& code, int chances, std::int64_t balance,
                                   std::size_t tokenLength) {
  std::lock_guard lock(m_mutex);
  if (!m_codes.count(code)) return "";
  // operator[] leaves an empty token only on a code's first exchange, so the account is created
  // once; later exchanges return that token and ignore their chances and balance.
  std::string& token = m_tokenOfCode[code];
  if (token.empty()) {
    token = RandomText(tokenLength, kHexDigits);
    Account& account = m_accounts[token];
    account.token = token;
    account.nickname = "演示用户" + std::to_string(m_accounts.size());
    account.chances = chances;
    account.balance = balance;
  }
  return token;
}

bool Accounts::KnowsToken(const std::string& token) const {
  std::lock_guard lock(m_mutex);
  return m_accounts.count(token) != 0;
}

std::string Accounts::OpenSession(const std::string& token, std::size_t valueLength) {
  std::string value = RandomText(valueLength, kHexDigits);
  std::lock_guard lock(m_mutex);
  m_sessions[value] = token;
  return value;
}

bool Accounts::WithSession(const std::string& cookieHeader,
                           const std::function<void(Account&)>& action) {
  const std::string value = SessionCookieValue(cookieHeader);
  std::lock_guard lock(m_mutex);
  const auto session = m_sessions.find(value);
  if (value.empty() || session == m_sessions.end()) return false;
  // The action runs with the mutex held, so it must not call back into Accounts, as std::mutex is
  // not recursive.
  action(m_accounts.at(session->second));
  return true;
}

bool Accounts::WithToken(const std::string& token, const std::function<void(Account&)>& action) {
  std::lock_guard lock(m_mutex);
  const auto account = m_accounts.find(token);
  if (account == m_accounts.end()) return false;
  action(account->second);
  return true;
}

std::string SessionCookieValue(const std::string& cookieHeader) {
  const std::string name = "koa:sess=";
  for (std::size_t at = cookieHeader.find(name); at != std::string::npos;
       at = cookieHeader.find(name, at + 1)) {
    // The name counts only at the header's start or after a space or ';'. For "a=1; koa:sess=ab;
    // x=2" the value is "ab", and a value that ends the header runs to its end.
    if (at != 0 && cookieHeader[at - 1] != ' ' && cookieHeader[at - 1] != ';') continue;
    const std::size_t from = at + name.size();
    return cookieHeader.substr(from, cookieHeader.find(';', from) - from);
  }
  return "";
}
