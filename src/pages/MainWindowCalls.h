#pragma once
// The calls the pages make of the main window that owns them; the shell implements them over
// CTradeLarkMainWnd, so that no page needs the window's own header. The calls say what a page
// wants shown; the window's controls stay the window's. Each call does nothing, or gives the
// empty answer, while there is no main window with a system window (before it is made and after
// it has gone), so that a late reply or tick of a page never reaches a window that has ended.
// UI thread only.

#include <string>

#include "duilib/CControlUI.h"

namespace MainWindow {

// The overlay pages: the mask with the registered page alone (show true), or nothing of it.
void ShowPage(bool show, DuiLib::CControlUI* page);
// The QR-code login page, with a new login unless one is under way.
void ShowLogin();
// The session-error page with errmsg (ANSI text); session errors also end the session.
void ShowLoginError(int errcode, const std::string& errmsg);

// What the tips page's OK button offers.
enum class TipsMode { Login, Lottery };
// The tips over everything.
void ShowCommonTips(TipsMode mode, const std::string& msg);

// The signed-in account in the title bar.
void ShowUserInfo();
// The title bar's badges: the lottery chances, and the phone-bill balance in hundredths.
void ShowChanceBadge(int chances);
void ShowBalanceBadge(int hundredths);

// The account session of the login page.
bool IsLoggedIn();
// The session cookie text for session requests; "" when there is none.
std::string GetCookie();

// The lottery's chance count (the lottery ignores it while a spin runs).
void SetChances(int chances);

}  // namespace MainWindow
