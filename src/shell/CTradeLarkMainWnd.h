#pragma once
// The one pop-up window: built from TradeLarkMain.xml, owned by the host's window and kept
// against the host's right edge by a 30 ms docking tick. It serves the foundation: the window
// timer of the software timers and the event bus's hand-over from worker threads arrive here.
// A watcher thread ends it when the host process ends. UI thread only, except WatchHostProcess.

#include <set>
#include <string>

#include "AccountPage.h"
#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"
#include "duilib/CPaintManagerUI.h"
#include "duilib/CWindowWnd.h"
#include "foundation/CHttpClient.h"
#include "foundation/CTimerObserver.h"
#include "pages/CGoodsPage.h"
#include "pages/CLottery.h"
#include "pages/CWxLogin.h"
#include "pages/MainWindowCalls.h"

class CTradeLarkMainWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  // The single window (created hidden and off-screen), or the existing one; null when the system
  // window could not be made.
  static CTradeLarkMainWnd* CreateInstance(HWND owner);
  // Null before creation and after the window's final message.
  static CTradeLarkMainWnd* GetInstance();

  static void SetControlVisible(bool visible, DuiLib::CControlUI* control);
  static void SetControlVisible(int visible, DuiLib::CControlUI* control);

  CWxLogin* GetWxLogin() { return &m_wxLogin; }
  CLottery* GetLottery() { return &m_lottery; }

  // Finds the controls of the layout, hides the menu, the detail, the lottery and the mask's
  // pages, and binds the pages: the goods page first, so that its list request goes out first.
  void InitControls();
  // Clicks: the window's own controls first, then the login, the lottery and the goods page.
  void Notify(DuiLib::TNotifyUI& msg) override;

  // The mask with the registered page alone (show true), or the mask and every page hidden.
  void ShowPage(bool show, DuiLib::CControlUI* page);
  void ShowLogin();
  // A saved session logs in again with its token; without one, the QR-code login page.
  void ResumeOrShowLogin();
  // The signed-in account in the title bar; the badges read "?" until the progress reply.
  void ShowUserInfo();
  bool OnHeadImageDownloaded(int code, const char* path);
  // The badges of the signed-in account: lottery chances and phone-bill balance (hundredths).
  void ShowChanceBadge(int chances);
  void ShowBalanceBadge(int hundredths);
  // The session-error page with errmsg (ANSI); session errors also log out and reset the title
  // bar, token errors clear the saved session.
  void ShowLoginError(int errcode, const std::string& errmsg);
  // The tips over everything; their OK button offers what mode says.
  void ShowCommonTips(MainWindow::TipsMode mode, const std::string& msg);
  bool OnCheckOnlineStatusHistory(bool ok, const char* body, unsigned long length,
                                  const char* cookie);
  bool OnCheckOnlineStatusExchange(bool ok, const char* body, unsigned long length,
                                   const char* cookie);

  LRESULT OnCreate();
  LRESULT OnHostExit(WPARAM wParam, LPARAM lParam);
  LRESULT OnHostPlace(int x, int y);
  void OnFollowHostTimer(unsigned long timerId);
  // Body of the watcher thread (runs on its own thread): waits for the host process to end,
  // posts WM_HOST_EXITED, and ends the process itself if it still runs half a second later.
  static void WatchHostProcess();

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

 private:
  CTradeLarkMainWnd();
  ~CTradeLarkMainWnd() override;

  // The check-online request of the account pages; the reply opens auth.html with this type.
  void CheckOnlineStatus(AccountPageType page);
  bool OnCheckOnlineStatus(AccountPageType page, bool ok, const char* body);
  void OpenWebPage(const std::string& url);

  DuiLib::CPaintManagerUI m_pm;
  CWxLogin m_wxLogin;
  CLottery m_lottery;
  CGoodsPage m_goodsPage;
  CHttpClient m_onlineClient;
  CHttpClient m_headClient;
  CTimerObserver m_dockTimer;
  bool m_bHiddenByUser = false;
  RECT m_lastHostRect{};
  bool m_hostRectKnown = false;

  DuiLib::CControlUI* m_pWxUserHead = nullptr;
  DuiLib::CControlUI* m_pWxUserName = nullptr;
  DuiLib::CControlUI* m_pListBtn = nullptr;
  DuiLib::CControlUI* m_pBalanceBtn = nullptr;
  DuiLib::CControlUI* m_pChanceBtn = nullptr;
  DuiLib::CControlUI* m_pGetBalanceBtn = nullptr;
  DuiLib::CControlUI* m_pRuleBtn = nullptr;
  DuiLib::CControlUI* m_pHideBtn = nullptr;
  DuiLib::CContainerUI* m_pMenu = nullptr;
  DuiLib::CControlUI* m_pLotteryHistoryBtn = nullptr;
  DuiLib::CControlUI* m_pExchangeHistoryBtn = nullptr;
  DuiLib::CControlUI* m_pMenuCloseBtn = nullptr;
  DuiLib::CControlUI* m_pLoginAgainBtn = nullptr;
  DuiLib::CContainerUI* m_pMask = nullptr;
  std::set<DuiLib::CControlUI*> m_pages;
  DuiLib::CContainerUI* m_pLoginPage = nullptr;
  DuiLib::CContainerUI* m_pExitPage = nullptr;
  DuiLib::CControlUI* m_pExitSureBtn = nullptr;
  DuiLib::CControlUI* m_pExitCancelBtn = nullptr;
  DuiLib::CContainerUI* m_pLoginErrorPage = nullptr;
  DuiLib::CControlUI* m_pLoginErrorMsg = nullptr;
  DuiLib::CControlUI* m_pLoginErrorCloseBtn = nullptr;
  DuiLib::CControlUI* m_pLoginErrorOkBtn = nullptr;
  DuiLib::CContainerUI* m_pTipsMask = nullptr;
  DuiLib::CControlUI* m_pTipsMsg = nullptr;
  DuiLib::CControlUI* m_pTipsCloseBtn = nullptr;
  DuiLib::CControlUI* m_pTipsOkBtn = nullptr;
  MainWindow::TipsMode m_nTipsMode = MainWindow::TipsMode::Login;
};
