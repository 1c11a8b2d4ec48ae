/*
 * Holds the signed-in account and runs the token login. Bind restores a session saved in
 * tongji.ini, LoginWithToken signs and sends the login URL, OnLoginReply hands the body to a
 * background reading, and OnLoginRead turns what it reads into the account and a saved session.
 * m_state guards this path: it is Pending while a login is in flight and goes back to Idle on each
 * failure, so the auto-login timer and the QR login start only from Idle. DropPendingLogin ends a
 * running login by cancelling its requests, its reading and its retry pacing together.
 */
#include "CWxLogin.h"

#include "MainWindowCalls.h"
#include "foundation/ExecutableNames.h"
#include "foundation/FileVersion.h"
#include "foundation/JsonReply.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/Settings.h"
#include "foundation/TextConversion.h"
#include "foundation/TimeStamp.h"
#include "foundation/TongjiStore.h"
#include "foundation/UrlText.h"
#include "ui/ControlText.h"

// Shared by every bound panel in the run: starting at 10, the tenth tick that is not signed in
// stops the timer, so the timer itself tries the token login at most nine times.
int g_autoLoginTicksLeft = 10;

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
  ShowControl(m_pStatusInit, true);
  ShowControl(m_pStatusScanned, false);
  ShowControl(m_pStatusCancelled, false);

  const std::optional<std::string> token = SavedSessionToken();
  // Only a stored token with its cookie starts a login; the timer then tries again from Idle until
  // the login succeeds or its ticks run out.
  if (!token) return;
  LoginWithToken(*token);
  // The token is copied into the lambda, so it outlives the local optional.
  m_timer.SetTimer(kAutoLoginIntervalMs, false, [this, token = *token](unsigned long timerId) {
    OnAutoLoginTimer(timerId, token);
  });
}

bool CWxLogin::IsLoggedIn() const { return m_userInfo.loggedIn; }
std::string CWxLogin::GetCookie() const { return m_userInfo.cookie; }
std::string CWxLogin::GetToken() const { return m_userInfo.token; }
const WxUserInfo& CWxLogin::GetUserInfo() const { return m_userInfo; }

std::optional<std::string> CWxLogin::SavedSessionToken() {
  std::vector<std::string> session = ReadTongjiValues({{u"toke", u"0"}, {u"Cookie", u"0"}});
  // "0" is both the default for a missing key and what ClearSavedSession writes, so either value
  // at "0" means there is no session.
  if (session[0] == "0" || session[1] == "0") return std::nullopt;
  return std::move(session[0]);
}

void CWxLogin::OnAutoLoginTimer(unsigned long, const std::string& token) {
  // A login that has succeeded stops the timer without spending a tick.
  if (m_state == LoginState::LoggedIn) {
    m_timer.KillAllTimers();
    return;
  }
  if (--g_autoLoginTicksLeft == 0) {
    m_timer.KillAllTimers();
    return;
  }
  // A login still Pending, by token or by QR code, is left alone, though the tick is spent.
  if (m_state == LoginState::Idle) LoginWithToken(token);
}

void CWxLogin::LoginWithToken(std::string token) {
  // One login at a time: the call is ignored while Pending or LoggedIn.
  if (m_state != LoginState::Idle) return;
  m_state = LoginState::Pending;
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
  const std::string sign = Md5Hex("privateKey=" + Settings::Get("LoginSignKey") +
                                  "&token=" + token + "&ts=" + ts + "&uid=" + uid);
  // Only token, uid and the two file versions are escaped; ts and the hex signature go as they
  // are.
  return Settings::Get("ApiBase") + "/api/user/login?token=" + QueryValue(token) +
         "&uid=" + QueryValue(uid) + "&ts=" + ts + "&sign=" + sign +
         "&LinkHarbVer=" + QueryValue(GetFileVersionA(kLinkHarborExecutable)) +
         "&SkyfernVer=" + QueryValue(GetFileVersionA(kTradeLarkExecutable));
}

std::string CWxLogin::QueryValue(const std::string& value) {
  // Only '&' and '?' are escaped: a token "a&b" would otherwise end at "a" and add a parameter b.
  return EscapeUrlBreakers(value, "&?");
}

void CWxLogin::SendLogin(const std::string& url) {
  // The request runs under m_client, so the CancelAll in DropPendingLogin drops this reply as
  // well.
  CHttpClient::Get(&m_client, url.c_str(),
                   [this](bool ok, const char* body, unsigned long length, const char* cookie) {
                     return OnLoginReply(ok, body, length, cookie);
                   });
}

bool CWxLogin::OnLoginReply(bool ok, const char* body, unsigned long length, const char* cookie) {
  // A failed transfer only goes back to Idle, so the next auto-login tick may try again; the saved
  // session stays.
  if (!ok || !body) {
    m_state = LoginState::Idle;
    return true;
  }
  // The body is copied with its length, so the reading owns its bytes off the UI thread; the
  // cookie is copied too, and is empty when none came.
  CBackgroundJobs::Run<LoginReply>(&m_loginReading, ReadingOf(std::string(body, length), ReadLogin),
                                   [this, cookie = std::string(cookie ? cookie : "")](
                                       LoginReply& reply) { OnLoginRead(reply, cookie); });
  return true;
}

void CWxLogin::OnLoginRead(const LoginReply& reply, const std::string& cookie) {
  // Idle comes first, so each early return leaves a login that can be started again.
  m_state = LoginState::Idle;
  if (reply.kind == ReplyKind::Unreadable) return;
  if (reply.kind == ReplyKind::Refused) {
    // Only -119 to -110 voids the saved token; -109 to -100 and any other code leave it for a
    // later try.
    if (reply.errcode >= kSessionErrorMin && reply.errcode <= kTokenErrorMax) {
      ClearCredentials();
      MainWindow::ShowLogin();
    }
    return;
  }
  // An accepted reply without a session cookie does not sign in, and the state stays Idle.
  if (cookie.empty()) return;
  m_state = LoginState::LoggedIn;
  m_userInfo.nickname = reply.nickname;
  m_userInfo.loggedIn = true;
  m_userInfo.headImgUrl = reply.headImgUrl;
  m_userInfo.sex = reply.sex;
  m_userInfo.token = reply.token;
  m_userInfo.cookie = cookie;
  // When SaveSession refuses the session, the account is signed in for this run only and the
  // stored pair is cleared.
  SaveSession();
  NotifyLoggedIn();
}

bool CWxLogin::LoginUrlCarries(const std::string& token) {
  return BuildLoginUrl(token).size() <= CHttpClient::kMaxUrlLength;
}

const char* CWxLogin::SessionRefusal() {
  const TongjiFit token = FitInTongji(m_userInfo.token), cookie = FitInTongji(m_userInfo.cookie);
  if (token == TongjiFit::Changed) return "tongji.ini cannot keep its token as given";
  if (cookie == TongjiFit::Changed) return "tongji.ini cannot keep its cookie as given";
  // A token that tongji.ini would keep as it is is still refused when the signed login URL built
  // from it would pass the client's bound.
  if (token == TongjiFit::TooLong || !LoginUrlCarries(m_userInfo.token))
    return "its token is too long to send";
  if (cookie == TongjiFit::TooLong) return "its cookie is too long to keep";
  return nullptr;
}

void CWxLogin::SaveSession() {
  if (const char* refused = SessionRefusal()) {
    // Without the values: they are secrets.
    WriteLog(2, "session not saved: %s (token %zu bytes, cookie %zu)", refused,
             m_userInfo.token.size(), m_userInfo.cookie.size());
    ClearSavedSession();
    return;
  }
  // The rewrite replaces the file whole, so a failed one leaves the pair stored before.
  if (!WriteTongjiValues({{u"toke", m_userInfo.token}, {u"Cookie", m_userInfo.cookie}}))
    WriteLog(2, "session not saved: tongji.ini could not be written");
}

// Both keys are written together, and the result of the write is not checked.
void CWxLogin::ClearSavedSession() { WriteTongjiValues({{u"toke", "0"}, {u"Cookie", "0"}}); }

void CWxLogin::NotifyLoggedIn() {
  MainWindow::ShowPage(false, nullptr);
  MainWindow::ShowUserInfo();
}

void CWxLogin::Logout() {
  // Only the in-memory flag drops: the token, the cookie and tongji.ini stay as they are.
  m_userInfo.loggedIn = false;
  m_state = LoginState::Idle;
  DropPendingLogin();
}

void CWxLogin::ClearCredentials() {
  ClearSavedSession();
  m_userInfo.cookie.clear();
  m_userInfo.token.clear();
}

bool CWxLogin::OnClick(DuiLib::CControlUI* sender) {
  // Any other control is left to the page's other handlers.
  if (!sender || sender != m_pCloseBtn) return false;
  MainWindow::ShowPage(false, nullptr);
  // Closing the panel cancels only a login in flight; a signed-in account stays signed in.
  if (m_state == LoginState::Pending) {
    m_state = LoginState::Idle;
    DropPendingLogin();
  }
  return true;
}

void CWxLogin::SetQrStatus(QrStatus status) {
  // When any one of the three labels is missing, none is changed, so the three always change
  // together.
  if (!m_pStatusInit || !m_pStatusScanned || !m_pStatusCancelled) return;
  m_pStatusInit->SetVisible(status == QrStatus::Init);
  m_pStatusScanned->SetVisible(status == QrStatus::Scanned);
  m_pStatusCancelled->SetVisible(status == QrStatus::Cancelled);
}

void CWxLogin::DropPendingLogin() {
  // Cancelling the client drops the transfers, cancelling the reading drops a reply still being
  // parsed, and Reset lets the first request of the next login go at once.
  m_client.CancelAll();
  m_loginReading.CancelAll();
  m_retry.Reset();
}
