#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "duilib/UIlib.h"
#include "foundation/CObserverManage.h"
#include "foundation/CTimerManager.h"
#include "foundation/CTimerObserver.h"
#include "foundation/MainWindowHook.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/MessagePump.h"
#include "support/TakenWindowClass.h"
#include "win32/Window.h"

namespace {

class HostWindow : public DuiLib::CWindowWnd {
 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return u"MainWindowTestHost"; }
};

// A software timer set while no main window exists (as a component made before the window would
// set one) is served once the window is created, and the window's own docking tick runs too.
TEST(MainWindowTimersTest, TimersSetBeforeTheWindowRunOnceItExists) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
  std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
  static std::string archive;
  archive.assign(std::istreambuf_iterator<char>(file), {});
  ASSERT_TRUE(DuiLib::CPaintManagerUI::SetResourceZip(archive.data(),
                                                      static_cast<unsigned>(archive.size())));
  Singleton<CObserverManage>::CreateInstance();
  ASSERT_EQ(GetMainWindowHandle(), 0u);

  int ticks = 0;
  {
    CTimerObserver early;
    early.SetTimer(10, false, [&](unsigned long) { ++ticks; });
    HostWindow host;
    ASSERT_NE(host.Create(0, u"host", WS_POPUP, WS_EX_TOOLWINDOW, 700, 200, 300, 480), 0u);
    host.ShowWindow(true, false);
    g_hostWnd = host.GetHWND();
    g_hostPid = 0;
    CTradeLarkMainWnd* main = CTradeLarkMainWnd::CreateInstance(host.GetHWND());
    ASSERT_NE(main, nullptr);
    const HWND popup = main->GetHWND();
    // The docking tick puts the pop-up against the host's right edge.
    EXPECT_TRUE(PumpUntil([&] {
      RECT rc{};
      return ticks >= 3 && IsWindowVisible(popup) && GetWindowRect(popup, &rc) && rc.left == 1000 &&
             rc.top == 200;
    })) << ticks
        << " ticks of the early timer";
    DestroyWindow(popup);
    g_hostWnd = 0;
    DestroyWindow(host.GetHWND());
    // The main window's end posts a quit meant for the program's loop: take it with what waits.
    PostQuitMessage(0);
    for (MSG msg{}; GetMessageW(&msg, 0, 0, 0);) DispatchMessageW(&msg);
  }
  CTimerManager::GetInstance()->OnTimer(ID_TIMER_MANAGER);
  Singleton<CObserverManage>::DestroyInstance();
}

// The host's end ends the program even while the UI thread is held up: the watcher thread ends
// it with the exit code of the loop's end. The UI thread, busy for a minute of its own CPU time,
// would end it with code 0.
TEST(HostWatcherTest, TheHostsEndEndsTheProgramWhileTheUiThreadIsBusy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const pid_t host = fork();
        if (host == 0) {
          pause();
          _exit(0);
        }
        g_hostPid = static_cast<DWORD>(host);
        std::thread(&CTradeLarkMainWnd::WatchHostProcess).detach();
        kill(host, SIGKILL);
        for (timespec used{};
             clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) == 0 && used.tv_sec < 60;) {
        }
        std::exit(0);
      },
      testing::ExitedWithCode(1), "");
}

// A system window that cannot be made leaves no window object behind: start-up then ends with
// exit code 1 instead of running a loop that nothing could end.
TEST(MainWindowTest, AFailedCreationGivesNoWindowAndKeepsNone) {
  const TakenWindowClass taken(u"TradeLarkwnd");
  ASSERT_TRUE(taken.Taken());
  EXPECT_EQ(CTradeLarkMainWnd::CreateInstance(0), nullptr);
  EXPECT_EQ(CTradeLarkMainWnd::GetInstance(), nullptr);
}

}  // namespace
