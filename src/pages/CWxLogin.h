#pragma once
// The account session: the signed-in WeChat account, the token login that restores a saved
// session, and the WeChat QR-code login. Every login request runs under the one request owner
// m_client, so at most one login is in flight and cancelling it drops every pending reply; a
// login reply is read on a thread of its own (its nickname may be millions of characters long)
// and counts as in flight until it is read.
// The token and the session cookie are secrets: they never go into a log line. UI thread only.

#include <optional>
#include <string>

#include "CRetryPacer.h"
#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"
#include "foundation/CBackgroundJobs.h"
#include "foundation/CHttpClient.h"
#include "foundation/CTimerObserver.h"
#include "replies/LoginReply.h"

// Server error codes: -119 to -100 end the session; -119 to -110 also void the saved token.
constexpr int kSessionErrorMin = -119;
constexpr int kSessionErrorMax = -100;
constexpr int kTokenErrorMax = -110;
constexpr bool IsSessionError(int errcode) {
  return errcode >= kSessionErrorMin && errcode <= kSessionErrorMax;
}

constexpr unsigned kAutoLoginIntervalMs = 10000;
constexpr int kMaxMmCallbackTries = 3;

// Ticks the auto-login timer may still take in this run (never reset).
extern int g_autoLoginTicksLeft;
// Code-exchange requests sent in a row for the code shown; every new code starts at 0.
extern int g_mmCallbackTries;

struct WxUserInfo {
  int sex = 0;
  bool loggedIn = false;
  std::string nickname;  // ANSI code page
  std::string headImgUrl;
  std::string token;
  std::string cookie;  // "koa:sess=..." as the HTTP client reported it
};

enum class LoginState { Idle, Pending, LoggedIn };
// Which of the panel's three status labels shows.
enum class QrStatus { Init, Scanned, Cancelled };

class CWxLogin {
 public:
  CWxLogin();
  ~CWxLogin();
  CWxLogin(const CWxLogin&) = delete;
  CWxLogin& operator=(const CWxLogin&) = delete;

  // The login panel wxlogincodeUI; starts the token login when a session is saved.
  void Bind(DuiLib::CContainerUI* panel);
  bool IsLoggedIn() const;
  std::string GetCookie() const;
  std::string GetToken() const;
  const WxUserInfo& GetUserInfo() const;
  // The saved token, when tongji.ini holds both a token and a session cookie.
  static std::optional<std::string> SavedSessionToken();
  LoginState GetState() const { return m_state; }

  // Logs in again with a saved token when no login is in flight.
  void LoginWithToken(std::string token);
  // The signed login URL of the token; empty when the device id or the time is unknown.
  std::string BuildLoginUrl(const std::string& token);
  void SendLogin(const std::string& url);
  bool OnLoginReply(bool ok, const char* body, unsigned long length, const char* cookie);
  // The read login reply and the session cookie its transfer reported.
  void OnLoginRead(const LoginReply& reply, const std::string& cookie);
  void NotifyLoggedIn();
  void Logout();
  // Empties the saved session: tongji.ini "toke" and "Cookie" become "0".
  void ClearCredentials();
  // True when the sender is the panel's close button.
  bool OnClick(DuiLib::CControlUI* sender);
  void SetQrStatus(QrStatus status);
  void OnAutoLoginTimer(unsigned long timerId, const std::string& token);

  // Starts a QR-code login when no login is in flight.
  void StartQrLogin();
  bool OnQrPageReply(bool ok, const char* body, unsigned long length, const char* cookie);
  bool OnQrImageDownloaded(int code, const std::string& path, const std::string& uuid);
  void PollScan(const std::string& uuid);
  bool OnPollScanReply(bool ok, const char* body, const std::string& uuid);
  void PollConfirm(const std::string& uuid);
  bool OnPollConfirmReply(bool ok, const char* body, const std::string& uuid);
  void RequestMmCallback(const std::string& code);
  bool OnMmCallbackReply(bool ok, const char* body, const std::string& code);

 private:
  // An outside value as it goes into a query: what would end or split the request or the
  // query escaped, plain URL text unchanged.
  static std::string QueryValue(const std::string& value);
  // The steps of a QR-code login in the order it walks them, as the pacing of its requests
  // counts them.
  enum QrStep : int { kQrPage, kQrPicture, kScanPoll, kConfirmPoll, kCodeExchange, kSignedLogin };
  // The panel waits for a new code (none yet, or the one shown is void) and the QR page is
  // requested as the pacing allows. failed: a failed transfer leads here.
  void RequestNewCode(bool failed);
  void RequestQrPage();
  // Exchanges the code again as the pacing allows; once the tries are spent, a new code.
  void RetryMmCallback(const std::string& code, bool failed);
  // The running login is over: no reply of it is heard and no retry of it waits.
  void DropPendingLogin();
  // Whether the login URL of the token stays within the HTTP client's URL bound.
  bool LoginUrlCarries(const std::string& token);
  // Saves the signed-in session for the next start, token and cookie in one write. A session that
  // tongji.ini would not give back byte for byte, or whose token no login URL could carry, is
  // not saved, and the saved one goes too: it is older than the session the server has just
  // opened, and may be of another account.
  void SaveSession();
  // Why the signed-in session cannot be saved; nullptr when it can.
  const char* SessionRefusal();
  static void ClearSavedSession();

  WxUserInfo m_userInfo;
  LoginState m_state = LoginState::Idle;
  CHttpClient m_client;
  CTimerObserver m_timer;
  CRetryPacer m_retry;
  DuiLib::CControlUI* m_pCloseBtn = nullptr;
  DuiLib::CControlUI* m_pWait = nullptr;
  DuiLib::CControlUI* m_pCode = nullptr;
  DuiLib::CControlUI* m_pStatusInit = nullptr;
  DuiLib::CControlUI* m_pStatusScanned = nullptr;
  DuiLib::CControlUI* m_pStatusCancelled = nullptr;
  DuiLib::CControlUI* m_pTitle = nullptr;
  // Last, so that its reading is dropped before anything it would touch goes.
  CBackgroundJobs m_loginReading;
};
