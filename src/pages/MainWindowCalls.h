#pragma once
// The calls the pages make of the main window that owns them; the shell implements them over
// CTradeLarkMainWnd, so that no page needs the window's own header. Each call does nothing, or
// gives the empty answer, while there is no main window with a system window (before it is
// made and after it has gone), so that a late reply or tick of a page never reaches a window
// that has ended. UI thread only.

#include <string>

#include "duilib/CControlUI.h"

namespace MainWindow {

// Whether the calls below reach a window.
bool IsShown();

// The overlay pages: the mask with the registered page alone (show true), or nothing of it.
void ShowPage(bool show, DuiLib::CControlUI* page);
// The QR-code login page, with a new login.
void ShowLogin();
DuiLib::CControlUI* GetWxLoginPanel();
// The session-error page with errmsg (ANSI text).
void ShowLoginError(int errcode, const std::string& errmsg);
// The tips over everything; mode 0 offers the login, 1 the lottery.
void ShowCommonTips(int mode, const std::string& msg);
// The signed-in account in the title bar.
void ShowUserInfo();
DuiLib::CControlUI* GetLoterynumLabel();
DuiLib::CControlUI* GetBalanceLabel();

// The account session of the login page.
bool IsLoggedIn();
// The session cookie text for session requests; "" when there is none.
std::string GetCookie();

// The lottery's chance count (the lottery ignores it while a spin runs).
void SetChances(int chances);

}  // namespace MainWindow
