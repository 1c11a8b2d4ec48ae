#include "CWxLogin.h"

#include <cstdlib>
#include <memory>

#include "LoginReply.h"
#include "foundation/ExecutableNames.h"
#include "foundation/FileVersion.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/Settings.h"
#include "foundation/TextConversion.h"
#include "foundation/TimeStamp.h"
#include "foundation/TongjiStore.h"
#include "foundation/UrlText.h"
#include "shell/CTradeLarkMainWnd.h"

int g_autoLoginTicksLeft = 10;

namespace {

// The main window, when it has a system window to show things on.
CTradeLarkMainWnd* ShownMainWindow() {
  CTradeLarkMainWnd* window = CTradeLarkMainWnd::GetInstance();
  return window && window->GetHWND() ? window : nullptr;
}

std::string Md5HexOf(const std::string& text) {
  std::unique_ptr<char, decltype(&std::free)> digest(
      Md5Hex(reinterpret_cast<const std::uint8_t*>(text.data()),
             static_cast<std::int32_t>(text.size())),
      &std::free);
  return digest ? digest.get() : "";
}

}  // namespace

CWxLogin::CWxLogin() = default;
CWxLogin::~CWxLogin() = default;

void CWxLogin::Bind(DuiLib::CContainerUI* panel) {
  if (!panel) return;
  m_pCloseBtn = panel->FindSubControl(u"closeWXCUI");
  m_pWait = panel->FindSubControl(u"weixinwait");
  m_pCode = panel->FindSubControl(u"weixincode");
  m_pStatusInit = panel->FindSubControl(u"weixininit");
  m_pStatusScanned = panel->FindSubControl(u"weixinsuccess");
  m_pStatusCancelled = panel->FindSubControl(u"weixincancle");
  m_pTitle = panel->FindSubControl(u"weixinlogintitle1");
  CTradeLarkMainWnd::SetControlVisible(true, m_pStatusInit);
  CTradeLarkMainWnd::SetControlVisible(false, m_pStatusScanned);
  CTradeLarkMainWnd::SetControlVisible(false, m_pStatusCancelled);

  const std::string token = ReadTongji(u"toke", u"0");
  const std::string cookie = ReadTongji(u"Cookie", u"0");
  if (token == "0" || cookie == "0") return;
  LoginWithToken(token);
  m_timer.SetTimer(kAutoLoginIntervalMs, false,
                   [this, token](unsigned long timerId) { OnAutoLoginTimer(timerId, token); });
}

bool CWxLogin::IsLoggedIn() const { return m_userInfo.loggedIn; }
std::string CWxLogin::GetCookie() const { return m_userInfo.cookie; }
std::string CWxLogin::GetToken() const { return m_userInfo.token; }
const WxUserInfo& CWxLogin::GetUserInfo() const { return m_userInfo; }

void CWxLogin::OnAutoLoginTimer(unsigned long, const std::string& token) {
  if (m_state == LoggedIn) {
    m_timer.KillAllTimers();
    return;
  }
  if (--g_autoLoginTicksLeft == 0) {
    m_timer.KillAllTimers();
    return;
  }
  if (m_state == Idle) LoginWithToken(token);
}

void CWxLogin::LoginWithToken(std::string token) {
  if (m_state != Idle) return;
  m_state = Pending;
  SendLogin(BuildLoginUrl(token));
}

std::string CWxLogin::BuildLoginUrl(const std::string& token) {
  const std::string uid = GetDeviceGuid();
  const std::string ts = GetTimeStampMs();
  if (uid.empty() || ts.empty()) {
    WriteLog(2, "获取id失败");
    return "";
  }
  // The signature covers the values as they are; only the URL carries them escaped.
  const std::string sign = Md5HexOf("privateKey=" + Settings::Get("LoginSignKey") +
                                    "&token=" + token + "&ts=" + ts + "&uid=" + uid);
  return Settings::Get("ApiBase") + "/api/user/login?token=" + QueryValue(token) +
         "&uid=" + QueryValue(uid) + "&ts=" + ts + "&sign=" + sign +
         "&LinkHarbVer=" + QueryValue(GetFileVersionA(kLinkHarborExecutable)) +
         "&SkyfernVer=" + QueryValue(GetFileVersionA(kTradeLarkExecutable));
}

std::string CWxLogin::QueryValue(const std::string& value) {
  return EscapeUrlBreakers(value, "&?");
}

void CWxLogin::SendLogin(const std::string& url) {
  CHttpClient::Get(&m_client, url.c_str(),
                   [this](bool ok, const char* body, unsigned long length, const char* cookie) {
                     return OnLoginReply(ok, body, length, cookie);
                   });
}

bool CWxLogin::OnLoginReply(bool ok, const char* body, unsigned long length, const char* cookie) {
  m_state = Idle;
  if (!ok || !body) return true;
  const LoginReply reply = ReadLoginReply(std::string(body, length));
  if (reply.kind == LoginReply::Unreadable) return true;
  if (reply.kind == LoginReply::Refused) {
    if (reply.errcode >= kSessionErrorMin && reply.errcode <= kTokenErrorMax) {
      ClearCredentials();
      if (CTradeLarkMainWnd* window = ShownMainWindow()) {
        window->ShowPage(true, window->GetWxLoginPanel());
        StartQrLogin();
      }
    }
    return true;
  }
  const std::string sessionCookie = cookie ? cookie : "";
  if (sessionCookie.empty()) return true;
  m_state = LoggedIn;
  m_userInfo.nickname = reply.nickname;
  m_userInfo.loggedIn = true;
  m_userInfo.headImgUrl = reply.headImgUrl;
  m_userInfo.sex = reply.sex;
  m_userInfo.token = reply.token;
  m_userInfo.cookie = sessionCookie;
  WriteTongji(u"toke", AnsiToUnicode(m_userInfo.token).c_str());
  WriteTongji(u"Cookie", AnsiToUnicode(m_userInfo.cookie).c_str());
  NotifyLoggedIn();
  return true;
}

void CWxLogin::NotifyLoggedIn() {
  CTradeLarkMainWnd* window = ShownMainWindow();
  if (!window) return;
  window->ShowPage(false, nullptr);
  window->ShowUserInfo();
}

void CWxLogin::Logout() {
  m_userInfo.loggedIn = false;
  m_state = Idle;
  DropPendingLogin();
}

void CWxLogin::ClearCredentials() {
  WriteTongji(u"toke", u"0");
  WriteTongji(u"Cookie", u"0");
  m_userInfo.cookie.clear();
  m_userInfo.token.clear();
}

bool CWxLogin::OnClick(DuiLib::CControlUI* sender) {
  if (!sender || sender != m_pCloseBtn) return false;
  if (CTradeLarkMainWnd* window = ShownMainWindow()) window->ShowPage(false, nullptr);
  if (m_state == Pending) {
    m_state = Idle;
    DropPendingLogin();
  }
  return true;
}

void CWxLogin::SetQrStatus(QrStatus status) {
  if (!m_pStatusInit || !m_pStatusScanned || !m_pStatusCancelled) return;
  m_pStatusInit->SetVisible(status == Init);
  m_pStatusScanned->SetVisible(status == Scanned);
  m_pStatusCancelled->SetVisible(status == Cancelled);
}

void CWxLogin::DropPendingLogin() {
  m_client.CancelAll();
  m_retry.Reset();
}
