// The main window's controls and its click dispatch: the title bar, the menu, the mask's pages
// and the tips, found once after the layout is built and matched by pointer, since names repeat
// across panels.

#include "CLinkWeb.h"
#include "CTradeLarkMainWnd.h"
#include "foundation/Settings.h"
#include "ui/ControlText.h"

namespace {

DuiLib::CContainerUI* AsContainer(DuiLib::CControlUI* control) {
  return dynamic_cast<DuiLib::CContainerUI*>(control);
}

}  // namespace

// Each control is looked up once, under its own panel. A missing panel leaves its members null,
// because Below gives null under a null container, and Notify's test and the text helpers then
// skip those members.
void CTradeLarkMainWnd::InitControls() {
  if (auto* title = AsContainer(m_pm.FindControl(u"titleUI"))) {
    m_pWxUserHead = Below(title, u"wxuserhead");
    m_pWxUserName = Below(title, u"wxusername");
    m_pListBtn = Below(title, u"listbtn");
    m_pGetBalanceBtn = Below(title, u"getTelephonebalance");
    m_pBalanceBtn = Below(title, u"Telephonebalance");
    m_pChanceBtn = Below(title, u"loterynum");
    m_pRuleBtn = Below(title, u"loteryrule");
    m_pHideBtn = Below(title, u"hidebtn");
  }
  m_pMenu = AsContainer(m_pm.FindControl(u"prizelistUI"));
  if (m_pMenu) {
    m_pMenu->SetVisible(false);
    m_pLotteryHistoryBtn = Below(m_pMenu, u"lotteryhistorybtn");
    m_pExchangeHistoryBtn = Below(m_pMenu, u"exchangehistorybtn");
    m_pLoginAgainBtn = Below(m_pMenu, u"LoginAgainBtn");
    m_pMenuCloseBtn = Below(m_pMenu, u"closebtn");
  }
  // The goods list is the first request of a run.
  if (auto* goods = AsContainer(m_pm.FindControl(u"tradelark"))) m_goodsPage.Bind(goods);
  if (auto* detail = AsContainer(m_pm.FindControl(u"TradelarkDetailInfo"))) {
    detail->SetVisible(false);
    m_goodsPage.BindDetail(detail);
  }
  if (auto* lottery = AsContainer(m_pm.FindControl(u"lotteryAllUI"))) {
    lottery->SetVisible(false);
    m_lottery.Bind(lottery);
  }
  m_pMask = AsContainer(m_pm.FindControl(u"linkmengchengUI"));
  if (m_pMask) {
    m_pMask->SetVisible(false);
    // Only pages that exist are hidden, registered in m_pages and bound, so ShowPage can show no
    // other control.
    auto registerPage = [this](DuiLib::CContainerUI* page) {
      if (!page) return false;
      page->SetVisible(false);
      m_pages.insert(page);
      return true;
    };
    m_pLoginPage = ContainerBelow(m_pMask, u"wxlogincodeUI");
    if (registerPage(m_pLoginPage)) m_wxLogin.Bind(m_pLoginPage);
    m_pLoginErrorPage = ContainerBelow(m_pMask, u"loginErrorUI");
    if (registerPage(m_pLoginErrorPage)) {
      m_pLoginErrorMsg = Below(m_pLoginErrorPage, u"errmsg");
      m_pLoginErrorCloseBtn = Below(m_pLoginErrorPage, u"closeUPTUIBtn");
      m_pLoginErrorOkBtn = Below(m_pLoginErrorPage, u"okBtn");
    }
    auto* prize = ContainerBelow(m_pMask, u"prizetipsUI");
    if (registerPage(prize)) m_lottery.BindPrizePanel(prize);
    auto* noPrize = ContainerBelow(m_pMask, u"unprizetipsUI");
    if (registerPage(noPrize)) m_lottery.BindNoPrizePanel(noPrize);
    auto* noChance = ContainerBelow(m_pMask, u"nochanceUI");
    if (registerPage(noChance)) m_lottery.BindNoChancePanel(noChance);
    m_pExitPage = ContainerBelow(m_pMask, u"exitUI");
    if (registerPage(m_pExitPage)) {
      m_pExitSureBtn = Below(m_pExitPage, u"exitsureBtn");
      m_pExitCancelBtn = Below(m_pExitPage, u"exitcancleBtn");
    }
  }
  // A missing tips mask gives a null tips panel here, which leaves every tips member null.
  m_pTipsMask = AsContainer(m_pm.FindControl(u"CommonmengchengUI"));
  DuiLib::CContainerUI* tips = ContainerBelow(m_pTipsMask, u"CommonTipsUI");
  if (!tips) return;
  m_pTipsMsg = Below(tips, u"CommonTipsmsg");
  m_pTipsCloseBtn = Below(tips, u"closeUPTUIBtn");
  m_pTipsOkBtn = Below(tips, u"okBtn");
}

// Handles clicks only. The window's own controls are tested first, in this order, and any other
// click is offered to the login, then the lottery, then the goods page.
void CTradeLarkMainWnd::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType != DuiLib::DUI_MSGTYPE_CLICK) return;
  DuiLib::CControlUI* sender = msg.pSender;
  if (!sender) return;
  // A member left null never matches, so a control missing from the layout takes no branch.
  auto is = [sender](DuiLib::CControlUI* member) { return member && sender == member; };
  auto hideMenu = [this] { SetControlVisible(false, m_pMenu); };
  // Read once, so every branch sees the sign-in state from before the click.
  const bool signedIn = m_wxLogin.IsLoggedIn();

  if (is(m_pMenuCloseBtn)) {
    hideMenu();
    ShowPage(true, m_pExitPage);
  } else if (is(m_pExitSureBtn)) {
    // The credentials are cleared before the quit message ends the message loop that WinMain runs.
    m_wxLogin.ClearCredentials();
    PostQuitMessage(0);
  } else if (is(m_pExitCancelBtn)) {
    ShowPage(false, m_pExitPage);
  } else if (is(m_pHideBtn)) {
    // The web window, if it has a window, is hidden and closed before the main window hides;
    // m_bHiddenByUser marks this hide as the user's.
    if (CLinkWeb* web = CLinkWeb::GetInstance(); web && web->GetHWND()) {
      web->ShowWindow(false, true);
      web->Close(1);
    }
    ShowWindow(false, true);
    m_bHiddenByUser = true;
  } else if (is(m_pGetBalanceBtn) || is(m_pLoginAgainBtn)) {
    // When signed out, both buttons start the login; when signed in, they only close the menu.
    hideMenu();
    if (!signedIn) ShowLogin();
  } else if (is(m_pListBtn) || is(m_pWxUserName)) {
    // When signed out, the name opens the login. Otherwise both controls toggle the menu, which
    // offers LoginAgain only when signed out and the close button, which leads to the exit page,
    // only when signed in.
    if (is(m_pWxUserName) && !signedIn) {
      hideMenu();
      ShowLogin();
    } else if (m_pMenu) {
      m_pMenu->SetVisible(!m_pMenu->IsVisible());
      SetControlVisible(!signedIn, m_pLoginAgainBtn);
      SetControlVisible(signedIn, m_pMenuCloseBtn);
    }
  } else if (is(m_pChanceBtn)) {
    m_lottery.Show();
  } else if (is(m_pLotteryHistoryBtn) || is(m_pBalanceBtn)) {
    CheckOnlineStatus(AccountPageType::History);
  } else if (is(m_pExchangeHistoryBtn) || is(m_lottery.GetExchangeButton())) {
    CheckOnlineStatus(AccountPageType::Exchange);
  } else if (is(m_pLoginErrorCloseBtn) || is(m_pLoginErrorOkBtn)) {
    // Both error buttons hide the mask and every page, then resume a saved session or show the
    // login.
    ShowPage(false, nullptr);
    ResumeOrShowLogin();
  } else if (is(m_pRuleBtn)) {
    OpenWebPage(Settings::Get("ApiBase") + "/intro.html");
  } else if (is(m_pTipsCloseBtn)) {
    SetControlVisible(false, m_pTipsMask);
  } else if (is(m_pTipsOkBtn)) {
    SetControlVisible(false, m_pTipsMask);
    switch (m_nTipsMode) {
      case MainWindow::TipsMode::Login:
        if (!signedIn) ShowLogin();
        break;
      case MainWindow::TipsMode::Lottery:
        m_lottery.Show();
        break;
    }
  } else if (!m_wxLogin.OnClick(sender) && !m_lottery.OnClick(sender) &&
             m_goodsPage.OnClick(sender)) {
    // The chain short-circuits: the lottery sees the click only if the login did not take it, the
    // goods page only if neither did, and the menu closes only when the goods page took it.
    hideMenu();
  }
}

// When signed out, the login is shown and no request is made; otherwise an account page opens only
// from the server's reply.
void CTradeLarkMainWnd::CheckOnlineStatus(AccountPageType page) {
  SetControlVisible(false, m_pMenu);
  if (!m_wxLogin.IsLoggedIn()) {
    ShowLogin();
    return;
  }
  std::string url = Settings::Get("ApiBase") + "/api/user/checkOnlineStatus";
  CHttpClient::GetWithCookie(
      &m_onlineClient, url.c_str(), m_wxLogin.GetCookie().c_str(),
      [this, page](bool ok, const char* body, unsigned long length, const char* cookie) {
        // page is captured by value, so each reply reaches the handler of the page it was asked
        // for.
        return page == AccountPageType::History
                   ? OnCheckOnlineStatusHistory(ok, body, length, cookie)
                   : OnCheckOnlineStatusExchange(ok, body, length, cookie);
      });
}

void CTradeLarkMainWnd::OpenWebPage(const std::string& url) {
  // When the web window has no window after creation, the URL is dropped; otherwise the URL is
  // loaded and the web window is docked beside the main window.
  CLinkWeb::CreateInstance(m_hWnd);
  CLinkWeb* web = CLinkWeb::GetInstance();
  if (!web || !web->GetHWND()) return;
  web->Navigate(url);
  web->DockBesideMain();
}
