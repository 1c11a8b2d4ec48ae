// The pages' calls of the main window, each through the one test of a window that is there.

#include "pages/MainWindowCalls.h"

#include "CTradeLarkMainWnd.h"

namespace {

CTradeLarkMainWnd* ShownWindow() {
  CTradeLarkMainWnd* window = CTradeLarkMainWnd::GetInstance();
  return window && window->GetHWND() ? window : nullptr;
}

}  // namespace

namespace MainWindow {

bool IsShown() { return ShownWindow() != nullptr; }

void ShowPage(bool show, DuiLib::CControlUI* page) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowPage(show, page);
}

void ShowLogin() {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowLogin();
}

DuiLib::CControlUI* GetWxLoginPanel() {
  CTradeLarkMainWnd* window = ShownWindow();
  return window ? window->GetWxLoginPanel() : nullptr;
}

void ShowLoginError(int errcode, const std::string& errmsg) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowLoginError(errcode, errmsg);
}

void ShowCommonTips(int mode, const std::string& msg) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowCommonTips(mode, msg);
}

void ShowUserInfo() {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowUserInfo();
}

DuiLib::CControlUI* GetLoterynumLabel() {
  CTradeLarkMainWnd* window = ShownWindow();
  return window ? window->GetLoterynumLabel() : nullptr;
}

DuiLib::CControlUI* GetBalanceLabel() {
  CTradeLarkMainWnd* window = ShownWindow();
  return window ? window->GetBalanceLabel() : nullptr;
}

bool IsLoggedIn() {
  CTradeLarkMainWnd* window = ShownWindow();
  return window && window->GetWxLogin()->IsLoggedIn();
}

std::string GetCookie() {
  CTradeLarkMainWnd* window = ShownWindow();
  return window ? window->GetWxLogin()->GetCookie() : std::string();
}

void SetChances(int chances) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->GetLottery()->SetChances(chances);
}

}  // namespace MainWindow
