#pragma once
// The real pop-up beside a host window of the test (needs DISPLAY): the skin archive loaded
// once a suite, the event bus, a temporary executable folder (also the current folder, where
// kiki.log goes) for the settings, the main window docked to the host, and the test's own
// hold on GetTickCount. Suites add their servers and page helpers on top; a suite that holds
// replies names its servers to SettleBeside and ends their holds in its own TearDown before
// calling this one's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "foundation/CTimerObserver.h"
#include "shell/CTradeLarkMainWnd.h"
#include "support/PopupHost.h"
#include "support/Reaper.h"
#include "support/TempExeFolder.h"
#include "win32/Types.h"

class LoopbackServer;

class PopupFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  // Skips without a display; makes the event bus and enters the executable folder.
  void SetUp() override;
  // Ends the windows, waits for the program's requests, takes the quit the main window's end
  // posts (so that the next test's pumps run) and hands GetTickCount back to the real clock.
  void TearDown() override;

  // settings.ini with the API base and further lines ("Key=value\n" each).
  void WriteSettings(const std::string& apiBase, const std::string& moreLines = "");
  // The main window, docked to a host at x, y; waits until it shows.
  void OpenPopup(int x = 0, int y = 0, DWORD watchedPid = static_cast<DWORD>(getpid()));
  // The same without the wait: the window shows at the first docking tick, which pinned ticks
  // hold off, while its controls already answer.
  void MakePopup(int x = 0, int y = 0, DWORD watchedPid = static_cast<DWORD>(getpid()));
  // The same with the ticks pinned from the start: the window shows at the docking ticks that
  // DockedAt moves.
  void OpenPopupOnPinnedTicks(int x = 0, int y = 0);
  // Docking ticks, the ticks pinned first, until the main window shows at x, y; false when the
  // two that showing takes did not show it there.
  bool DockedAt(int x, int y);
  // Past the main window's docking interval.
  static constexpr DWORD kDockingTickMs = 31;

  // Pumps the loop until the program is idle: every request it made has delivered its result
  // (but for those the servers named to SettleBeside hold on purpose) and no message waits.
  // Fails the test when that takes longer than timeoutMs.
  // The time-out only ends a test that would never settle: a sanitizer build among other
  // stages on a loaded machine takes many seconds for what takes a fraction of one here.
  void Settle(DWORD timeoutMs = kReaperMs);
  // Settle counts the replies this server holds as meant to stay in flight.
  void SettleBeside(const LoopbackServer& server) { m_holdingServers.push_back(&server); }

  // The control `name`, below the container `below` when names repeat.
  DuiLib::CControlUI* Find(const char16_t* name, const char16_t* below = nullptr) const;
  bool Visible(const char16_t* name, const char16_t* below = nullptr) const;
  std::string Text(const char16_t* name, const char16_t* below = nullptr) const;
  static std::string Text(DuiLib::CControlUI* control);
  // A click as the kit reports it, through the main window's dispatch.
  void Click(DuiLib::CControlUI* control);
  // A press and release at the middle of the control, through the window's pointer messages.
  void Press(const char16_t* name, const char16_t* below = nullptr);
  // True when the window's rectangle on the screen is exactly `expected`.
  static bool RectIs(HWND hwnd, RECT expected);

  // Waits until the kit's decoder has handed over every picture asked of it and the window has
  // painted what that marked (a hidden window paints nothing and is not waited for).
  void SettlePictures() const;
  // SettlePictures, and then the display has drawn everything the window sent it, so that a grab
  // by another client of the display sees the painted window.
  void SettleScreen() const;

  // Stops GetTickCount where it is, so that only AdvanceTicks moves it, runs a cycle of the
  // timer service there and starts counting its cycles (a 1 ms probe timer tells when one ran).
  void PinTicks();
  // Moves GetTickCount on by ms: the pin when pinned, else an offset to the real clock.
  void AdvanceTicks(DWORD ms);
  // Asks for one cycle of the timer service at once, rather than at the window timer's next
  // 20 ms, and waits until it ran (ticks pinned).
  void RunTimerCycle();
  // Moves GetTickCount on and lets the software timers see it: the ticks are pinned first if
  // they are not yet, one cycle of the timers runs and what it sent settles, so that no reply
  // comes in after later moves.
  void Advance(DWORD ms);

  TempExeFolder m_folder;
  PopupHost m_host;
  CTradeLarkMainWnd* m_popup = nullptr;
  DuiLib::CPaintManagerUI* m_pm = nullptr;

 private:
  static void TakeQuit();
  bool Idle() const;

  static inline std::string s_archive;
  char m_previousDir[PATH_MAX] = {};
  bool m_pinned = false;
  DWORD m_ticks = 0;  // the pin, or the offset
  int m_cycles = 0;
  CTimerObserver m_probe;
  std::vector<const LoopbackServer*> m_holdingServers;
};
