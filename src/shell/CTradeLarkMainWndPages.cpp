// The main window's overlay pages (one page of the mask at a time, the tips over everything),
// the account in the title bar, and the online-status check that guards the account pages.

#include "AccountPage.h"
#include "CTradeLarkMainWnd.h"
#include "foundation/HundredthsText.h"
#include "foundation/InstallFolders.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/TextConversion.h"
#include "foundation/TongjiStore.h"
#include "replies/OnlineStatusReply.h"
#include "ui/ControlText.h"
#include "win32/Files.h"

namespace {

constexpr char kDefaultHeadPicture[] = "title/head.png";
// The name label is 50 pixels wide: no font shows more than 32 characters there, and laying out a
// longer name (a server may send millions of characters) would cost the UI thread every redraw.
constexpr std::size_t kShownNameCharacters = 32;

}  // namespace

// The mask follows show and every registered page is hidden. The requested page is shown only when
// show is true and the page is registered. So ShowPage(false, nullptr) clears everything, while
// true with a null or unknown page leaves the mask up with no page.
void CTradeLarkMainWnd::ShowPage(bool show, DuiLib::CControlUI* page) {
  SetControlVisible(show, m_pMask);
  for (DuiLib::CControlUI* registered : m_pages) registered->SetVisible(false);
  if (show && page && m_pages.count(page)) page->SetVisible(true);
}

void CTradeLarkMainWnd::ShowLogin() {
  ShowPage(true, m_pLoginPage);
  m_wxLogin.StartQrLogin();
}

// A saved session token signs in without the QR code; only when there is none is the login page
// shown.
void CTradeLarkMainWnd::ResumeOrShowLogin() {
  if (const std::optional<std::string> token = CWxLogin::SavedSessionToken()) {
    m_wxLogin.LoginWithToken(*token);
  } else {
    ShowLogin();
  }
}

// The badges show "?" until ShowChanceBadge and ShowBalanceBadge replace them. The head picture
// downloads to userhead.jpg in the lottery folder only when the layout has a head control.
void CTradeLarkMainWnd::ShowUserInfo() {
  const WxUserInfo& account = m_wxLogin.GetUserInfo();
  SetControlText(m_pWxUserName, LeadingAnsiCharacters(account.nickname, kShownNameCharacters));
  SetControlVisible(false, m_pGetBalanceBtn);
  SetControlVisible(true, m_pBalanceBtn);
  SetControlText(m_pBalanceBtn, "?");
  SetControlVisible(true, m_pChanceBtn);
  SetControlText(m_pChanceBtn, "?");
  if (m_pWxUserHead) {
    std::string path = GetLotteryFolder() + "userhead.jpg";
    CHttpClient::Download(
        &m_headClient, account.headImgUrl.c_str(), path.c_str(),
        [this](int code, const char* savedPath) { return OnHeadImageDownloaded(code, savedPath); });
  }
  m_lottery.RequestProgress();
}

// On a failed download or a missing file, the head keeps its current picture and only a log line
// is written.
bool CTradeLarkMainWnd::OnHeadImageDownloaded(int code, const char* path) {
  if (code != 0 || !PathFileExistsA(path)) {
    WriteLog(2, "下载微信头像异常\n");
    return true;
  }
  SetControlImage(m_pWxUserHead, path);
  return true;
}

void CTradeLarkMainWnd::ShowChanceBadge(int chances) {
  SetControlText(m_pChanceBtn, std::to_string(chances));
}

void CTradeLarkMainWnd::ShowBalanceBadge(int hundredths) {
  SetControlText(m_pBalanceBtn, HundredthsText(hundredths));
}

// The page and message are shown first, and errcode 0 stops there. A session error also resets the
// title bar to signed out, and codes from kSessionErrorMin to kTokenErrorMax also clear the
// credentials.
void CTradeLarkMainWnd::ShowLoginError(int errcode, const std::string& errmsg) {
  ShowPage(true, m_pLoginErrorPage);
  SetControlText(m_pLoginErrorMsg, errmsg);
  if (errcode == 0) return;
  if (IsSessionError(errcode)) {
    m_wxLogin.Logout();
    m_headClient.CancelAll();
    SetControlImage(m_pWxUserHead, kDefaultHeadPicture);
    SetControlText(m_pWxUserName, "未登录");
    SetControlVisible(true, m_pGetBalanceBtn);
    SetControlVisible(false, m_pBalanceBtn);
    SetControlVisible(false, m_pChanceBtn);
  }
  if (errcode >= kSessionErrorMin && errcode <= kTokenErrorMax) m_wxLogin.ClearCredentials();
}

// The mode is kept for the tips' OK button, which Notify uses to choose between the login and the
// lottery.
void CTradeLarkMainWnd::ShowCommonTips(MainWindow::TipsMode mode, const std::string& msg) {
  m_nTipsMode = mode;
  SetControlVisible(true, m_pTipsMask);
  SetControlText(m_pTipsMsg, msg);
}

bool CTradeLarkMainWnd::OnCheckOnlineStatusHistory(bool ok, const char* body, unsigned long,
                                                   const char*) {
  return OnCheckOnlineStatus(AccountPageType::History, ok, body);
}

bool CTradeLarkMainWnd::OnCheckOnlineStatusExchange(bool ok, const char* body, unsigned long,
                                                    const char*) {
  return OnCheckOnlineStatus(AccountPageType::Exchange, ok, body);
}

// A failed, empty or unreadable reply opens nothing, and a session error shows the login error
// instead. Any other reply opens the account page with the current token.
bool CTradeLarkMainWnd::OnCheckOnlineStatus(AccountPageType page, bool ok, const char* body) {
  if (!ok || !body) return true;
  const OnlineStatusReply reply = ReadOnlineStatus(body);
  if (reply.kind == ReplyKind::Unreadable) return true;
  if (IsSessionError(reply.errcode)) {
    ShowLoginError(reply.errcode, reply.errmsg);
    return true;
  }
  OpenWebPage(AccountPageUrl(Settings::Get("ApiBase"), page, m_wxLogin.GetToken()));
  return true;
}
