// The pages' calls of the main window, each through the one test of a window that is there.

#include "pages/MainWindowCalls.h"

#include "CTradeLarkMainWnd.h"

namespace {

// A window counts only while the instance exists and has its HWND, so calls made while there is
// none are dropped.
CTradeLarkMainWnd* ShownWindow() {
  CTradeLarkMainWnd* window = CTradeLarkMainWnd::GetInstance();
  return window && window->GetHWND() ? window : nullptr;
}

}  // namespace

namespace MainWindow {

// Each call forwards to the window when one is shown and otherwise does nothing.
void ShowPage(bool show, DuiLib::CControlUI* page) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowPage(show, page);
}

void ShowLogin() {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowLogin();
}

void ShowLoginError(int errcode, const std::string& errmsg) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowLoginError(errcode, errmsg);
}

void ShowCommonTips(TipsMode mode, const std::string& msg) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowCommonTips(mode, msg);
}

void ShowUserInfo() {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowUserInfo();
}

void ShowChanceBadge(int chances) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowChanceBadge(chances);
}

void ShowBalanceBadge(int hundredths) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->ShowBalanceBadge(hundredths);
}

// Without a window, this counts as signed out.
bool IsLoggedIn() {
  CTradeLarkMainWnd* window = ShownWindow();
  return window && window->GetWxLogin()->IsLoggedIn();
}

// Without a window, the cookie is an empty string.
std::string GetCookie() {
  CTradeLarkMainWnd* window = ShownWindow();
  return window ? window->GetWxLogin()->GetCookie() : std::string();
}

// Goes to the window's lottery rather than to the main window itself.
void SetChances(int chances) {
  if (CTradeLarkMainWnd* window = ShownWindow()) window->GetLottery()->SetChances(chances);
}

}  // namespace MainWindow
