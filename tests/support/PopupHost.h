#pragma once
// A host window of the test's own with the real pop-up owned by it, as start-up makes them: the
// host shown 300x480 at a given place, the start-up globals pointing at it, then the main window.
// Header-only, for the suites linked with the program's own library.

#include <unistd.h>

#include "duilib/CWindowWnd.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "win32/Window.h"

class PopupHost : public DuiLib::CWindowWnd {
 public:
  // watchedPid: the process the pop-up's watcher thread waits on (0: none). Null when either
  // window could not be made.
  CTradeLarkMainWnd* OpenPopup(int x = 0, int y = 0,
                               DWORD watchedPid = static_cast<DWORD>(getpid())) {
    HWND host = Create(0, u"host", WS_POPUP, WS_EX_TOOLWINDOW, x, y, 300, 480);
    if (!host) return nullptr;
    ShowWindow(true, false);
    g_hostWnd = host;
    g_hostPid = watchedPid;
    CTradeLarkMainWnd* popup = CTradeLarkMainWnd::CreateInstance(host);
    return popup && popup->GetHWND() ? popup : nullptr;
  }

  // Ends the host window (and any pop-up it still owns).
  void CloseHost() {
    g_hostWnd = 0;
    if (GetHWND()) DestroyWindow(GetHWND());
  }

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return u"PopupTestHost"; }
};
