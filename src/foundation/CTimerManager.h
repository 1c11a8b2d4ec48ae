#pragma once
// Every software timer runs off one 20 ms window timer on the main window: each cycle adds the
// time since the last cycle to every timer and calls the owners whose interval has passed, at
// most once a cycle. Killing only marks a timer; killed timers are erased at the start of the
// next cycle, so timers may be set and killed from inside callbacks. UI thread only.

#include <cstdint>
#include <list>

#include "ITimerCallBack.h"
#include "win32/Types.h"

constexpr UINT_PTR ID_TIMER_MANAGER = 11025;
constexpr UINT TIMER_MANAGER_ELAPSE = 20;

class CTimerManager {
 public:
  struct TimerItem {
    ITimerCallBack* owner;
    unsigned nIDEvent;
    unsigned uElapse;
    unsigned elapsed;
    std::uint8_t mode;
    int active;
  };

  static CTimerManager* GetInstance();

  CTimerManager();
  ~CTimerManager();
  CTimerManager(const CTimerManager&) = delete;
  CTimerManager& operator=(const CTimerManager&) = delete;

  // A null owner, id 0 or interval 0 is ignored. Setting an existing owner and id re-arms it
  // with the new interval and keeps its elapsed time.
  void SetTimer(ITimerCallBack* owner, unsigned nIDEvent, unsigned uElapse, std::uint8_t mode);
  // Id -1: every timer of the owner; otherwise the first matching one.
  void KillTimer(ITimerCallBack* owner, unsigned id);
  // One cycle for wParam ID_TIMER_MANAGER (returns 1); 0 for any other timer.
  int OnTimer(WPARAM wParam);
  // The main window is known from now on: timers set before it start being served at once.
  // Without this, a first timer set earlier would leave the window timer off for the whole run,
  // since only the first item of the list starts it.
  void OnMainWindowKnown(HWND mainWindow);

  const std::list<TimerItem>& GetTimers() const { return m_timers; }

 private:
  std::list<TimerItem> m_timers;
  DWORD m_lastCycle;
};
