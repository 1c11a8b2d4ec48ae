/*
 * Tracks QR logins by uuid and turns the client's polls into WeChat-style script replies. Start
 * registers a uuid and Knows checks it. Poll advances the login's counters: scan polls run until
 * the scanned reply, then confirm polls run until expiry, one cancellation, or a confirmed reply
 * carrying a fresh code from accounts. One mutex guards both containers.
 */
#include "QrLogins.h"

#include "RandomText.h"

std::string QrLogins::Start() {
  std::string uuid = RandomText(16, kLetters);
  std::lock_guard lock(m_mutex);
  m_logins[uuid] = Login{};
  m_order.push_back(uuid);
  // Once there are more than 256 logins, the oldest uuid is dropped, so later polls for it get
  // 402.
  if (m_order.size() > kMaxLogins) {
    m_logins.erase(m_order.front());
    m_order.pop_front();
  }
  return uuid;
}

bool QrLogins::Knows(const std::string& uuid) const {
  std::lock_guard lock(m_mutex);
  return m_logins.count(uuid) != 0;
}

std::string QrLogins::Reply(int code, const std::string& loginCode) {
  return "window.wx_errcode=" + std::to_string(code) + ";window.wx_code='" + loginCode + "';";
}

PollAnswer QrLogins::Poll(const std::string& uuid, bool confirmPoll, const OutcomeScript& script,
                          Accounts& accounts) {
  const std::string outcome = script.Text("loginOutcome");
  std::lock_guard lock(m_mutex);
  const auto found = m_logins.find(uuid);
  if (found == m_logins.end()) return {Reply(402)};
  Login& login = found->second;
  if (!confirmPoll) {
    if (++login.scanPolls < script.Int("scanAfterPolls")) return {Reply(408), true};
    if (outcome == "expire") return {Reply(402)};
    login.confirmPolls = 0;
    return {Reply(404)};
  }
  if (++login.confirmPolls < script.Int("confirmAfterPolls")) return {Reply(408), true};
  if (outcome == "expire") return {Reply(402)};
  // A login is cancelled at most once. Resetting scanPolls sends the client back through the scan
  // phase, and its next confirm phase ends in 405.
  if (outcome == "cancel" && !login.cancelled) {
    login.cancelled = true;
    login.scanPolls = 0;
    return {Reply(403)};
  }
  return {Reply(405, accounts.IssueCode())};
}
