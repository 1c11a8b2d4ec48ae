/*
 * Serves every registered software timer from one window timer. SetTimer adds an item or re-arms
 * an existing one, and starts the window timer when the list gains its first item. KillTimer only
 * clears flags. OnTimer runs on each window tick: it erases inactive items, adds the elapsed ticks
 * to each active one and calls the due owners. The list and m_lastCycle are shared by these calls.
 * A cycle that finds the list empty stops the window timer, so the next SetTimer that adds an item
 * starts it again.
 */
#include "CTimerManager.h"

#include "MainWindowHook.h"
#include "win32/Ticks.h"
#include "win32/Window.h"

CTimerManager* CTimerManager::GetInstance() {
  static CTimerManager instance;
  return &instance;
}

CTimerManager::CTimerManager() : m_lastCycle(GetTickCount()) {}

// The list is emptied first, and the window timer is stopped only when a main window is known.
CTimerManager::~CTimerManager() {
  m_timers.clear();
  if (HWND mainWindow = GetMainWindowHandle()) ::KillTimer(mainWindow, ID_TIMER_MANAGER);
}

void CTimerManager::SetTimer(ITimerCallBack* owner, unsigned nIDEvent, unsigned uElapse,
                             std::uint8_t mode) {
  if (!owner || nIDEvent == 0 || uElapse == 0) return;
  for (TimerItem& item : m_timers) {
    if (item.owner == owner && item.nIDEvent == nIDEvent) {
      item.uElapse = uElapse;
      item.mode = mode;
      item.active = 1;
      return;
    }
  }
  m_timers.push_back(TimerItem{owner, nIDEvent, uElapse, 0, mode, 1});
  // Only the first item starts the window timer. Resetting m_lastCycle here keeps the idle time
  // before it out of the first cycle's delta.
  if (m_timers.size() == 1) {
    if (HWND mainWindow = GetMainWindowHandle())
      ::SetTimer(mainWindow, ID_TIMER_MANAGER, TIMER_MANAGER_ELAPSE, nullptr);
    m_lastCycle = GetTickCount();
  }
}

void CTimerManager::OnMainWindowKnown(HWND mainWindow) {
  if (mainWindow && !m_timers.empty())
    ::SetTimer(mainWindow, ID_TIMER_MANAGER, TIMER_MANAGER_ELAPSE, nullptr);
}

void CTimerManager::KillTimer(ITimerCallBack* owner, unsigned id) {
  for (TimerItem& item : m_timers) {
    if (item.owner != owner) continue;
    if (id == static_cast<unsigned>(-1) || item.nIDEvent == id) {
      item.active = 0;
      item.elapsed = 0;
      if (id != static_cast<unsigned>(-1)) return;
    }
  }
}

int CTimerManager::OnTimer(WPARAM wParam) {
  if (wParam != ID_TIMER_MANAGER) return 0;
  const DWORD now = GetTickCount();
  // Unsigned subtraction wraps, so the delta stays right across the tick counter's rollover, for
  // example from 0xFFFFFFF0 to 0x10 as 0x20.
  const DWORD delta = now - m_lastCycle;
  m_lastCycle = now;
  DWORD cycleLastCall = now;

  // Erasing happens here, before the walk, so a KillTimer made inside a callback never removes a
  // node the walk is standing on.
  m_timers.remove_if([](const TimerItem& item) { return item.active == 0; });
  // Items appended by callbacks land at the end and are visited in this same walk.
  for (TimerItem& item : m_timers) {
    // A timer killed by an earlier callback in this same walk stays listed until the next cycle
    // but is not called.
    if (item.active == 0) continue;
    item.elapsed += delta;
    // The test is strictly greater. With a 100 ms interval and 20 ms cycles, an elapsed count of
    // 100 does not fire; at 120 it fires and keeps 20 (120 % 100) toward the next call.
    if (item.elapsed > item.uElapse) {
      item.elapsed %= item.uElapse;
      // Marks the start of the latest callback; if none fires, it stays at the cycle's start.
      cycleLastCall = GetTickCount();
      item.owner->OnTimer(item.nIDEvent);
    }
  }

  if (m_timers.empty()) {
    if (HWND mainWindow = GetMainWindowHandle()) ::KillTimer(mainWindow, ID_TIMER_MANAGER);
    return 1;
  }
  for (TimerItem& item : m_timers) {
    // Timers of mode above 2 are also charged the time from the last callback's start to now, so
    // slow callbacks shorten their next wait.
    if (item.mode > 2) item.elapsed += GetTickCount() - cycleLastCall;
  }
  return 1;
}
