#pragma once
// A fresh event bus and a message-only window standing in for the main window: it routes
// WM_OBSERVER_DISPATCH and the ID_TIMER_MANAGER timer as the main window does. While the tick
// count is pinned, each window-timer cycle first advances it by the next scripted step.

#include <gtest/gtest.h>

#include <deque>

#include "foundation/CObserverManage.h"
#include "foundation/CTimerManager.h"
#include "foundation/MainWindowHook.h"
#include "win32/Ticks.h"
#include "win32/Window.h"

class BusWindowFixture : public testing::Test {
 public:
  static int Cycles() { return s_cycles; }

 protected:
  static inline std::deque<DWORD> s_steps;
  static inline DWORD s_pinned = 0;
  static inline int s_cycles = 0;

  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == ID_TIMER_MANAGER) {
      if (!s_steps.empty()) {
        s_pinned += s_steps.front();
        s_steps.pop_front();
        tickcount_testing::Pin(s_pinned);
      }
      ++s_cycles;
      CTimerManager::GetInstance()->OnTimer(wParam);
      return 0;
    }
    if (msg == WM_OBSERVER_DISPATCH && wParam != 0) {
      if (CObserverManage* bus = CObserverManage::GetInstance())
        bus->Notify(*reinterpret_cast<ObserverEvent*>(wParam));
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  void SetUp() override {
    static const WNDCLASSW wc{0, &Proc, nullptr, nullptr, u"BusWindowFixture"};
    RegisterClassW(&wc);
    s_steps.clear();
    s_cycles = 0;
    bus = Singleton<CObserverManage>::CreateInstance();
    window = CreateWindowExW(0, u"BusWindowFixture", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, 0u);
    SetMainWindowHandle(window);
  }

  void TearDown() override {
    SetMainWindowHandle(0);
    if (window) DestroyWindow(window);
    Singleton<CObserverManage>::DestroyInstance();
    // Killed timers of the test's owners go at a cycle; run one so the next test starts empty.
    CTimerManager::GetInstance()->OnTimer(ID_TIMER_MANAGER);
    tickcount_testing::Pin(std::nullopt);
    tickcount_testing::SetOffset(0);
  }

  // Pins the tick count; later window-timer cycles step it by the given amounts, in order.
  static void ScriptCycles(DWORD start, std::initializer_list<DWORD> steps) {
    s_pinned = start;
    tickcount_testing::Pin(start);
    s_steps.assign(steps);
  }

  CObserverManage* bus = nullptr;
  HWND window = 0;
};
