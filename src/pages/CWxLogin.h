#pragma once
// The account session: the signed-in WeChat account, the token login that restores a saved
// session, and the WeChat QR-code login. Every login request runs under the one request owner
// m_client, so at most one login is in flight and cancelling it drops every pending reply.
// UI thread only.

#include <string>

#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"
#include "foundation/CHttpClient.h"
#include "foundation/CTimerObserver.h"

// Server error codes: -119 to -100 end the session; -119 to -110 also void the saved token.
constexpr int kSessionErrorMin = -119;
constexpr int kSessionErrorMax = -100;
constexpr int kTokenErrorMax = -110;

struct WxUserInfo {
  int sex = 0;
  bool loggedIn = false;
  std::string nickname;  // ANSI code page
  std::string headImgUrl;
  std::string token;
  std::string cookie;  // "koa:sess=..." as the HTTP client reported it
};

enum LoginState : int { Idle = 0, Pending = 1, LoggedIn = 2 };
enum QrStatus : int { Init = 0, Scanned = 1, Cancelled = 2 };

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

  // Logs in again with a saved token when no login is in flight.
  void LoginWithToken(std::string token);
  // Starts a QR-code login when no login is in flight.
  void StartQrLogin();
  void Logout();
  // Empties the saved session: tongji.ini "toke" and "Cookie" become "0".
  void ClearCredentials();
  // True when the sender is one of the panel's controls.
  bool OnClick(DuiLib::CControlUI* sender);

 private:
  WxUserInfo m_userInfo;
  LoginState m_state = Idle;
  CHttpClient m_client;
  CTimerObserver m_timer;
};
