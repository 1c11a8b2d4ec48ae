/*
 * Runs the pop-up's whole life in one function. The checks and setup run in order, and each can
 * end start-up; then come the main window, owned by the host's window, and the message loop; last
 * comes the teardown of the bus and COM.
 */
#include "WinMain.h"

#include "CTradeLarkMainWnd.h"
#include "HostMessages.h"
#include "ResourceIds.h"
#include "Startup.h"
#include "duilib/CPaintManagerUI.h"
#include "foundation/CObserverManage.h"
#include "foundation/CrashDump.h"
#include "foundation/InstallFolders.h"
#include "win32/Com.h"
#include "win32/Window.h"

int wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // Installed first, so a crash in any later step still reaches the dump filter.
  SetUnhandledExceptionFilter(CrashDumpFilter);
  if (!IsShowEnabled()) return 0;
  if (!ParseCommandLine()) return 0;
  ApplyDpiSwitch();
  if (LoadSkin(instance) == -1) return 1;
  RemoveLeftBesideFiles();
  Singleton<CObserverManage>::CreateInstance();

  if (g_hostWnd != 0 && IsWindow(g_hostWnd)) {
    // A window that could not be made ends start-up: there would be nothing to end the loop.
    if (CTradeLarkMainWnd* window = CTradeLarkMainWnd::CreateInstance(g_hostWnd)) {
      PostMessageW(g_hostWnd, WM_POPUP_ATTACHED, window->GetHWND(), 0);
      HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResourceId));
      SendMessageW(window->GetHWND(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      DuiLib::CPaintManagerUI::MessageLoop();
    }
  }

  Singleton<CObserverManage>::DestroyInstance();
  CoUninitialize();
  return 1;
}
