#pragma once
// The timer owner that components hold by value: each timer set on it gets an event id of the
// bus, and each tick becomes that event, whose subscription calls the TimerCallback. Destroying
// the observer ends its timers; none of its callbacks runs afterwards. UI thread only.

#include <functional>

#include "CObserverHolder.h"
#include "ITimerCallBack.h"

using TimerCallback = std::function<void(unsigned long timerId)>;

class CTimerObserver : public ITimerCallBack {
 public:
  CTimerObserver() = default;
  CTimerObserver(const CTimerObserver&) = delete;
  CTimerObserver& operator=(const CTimerObserver&) = delete;
  ~CTimerObserver() override;

  // A new timer every call (the bus must exist); returns its id.
  unsigned SetTimer(unsigned intervalMs, bool oneShot, TimerCallback callback);
  // Stops the timer; its tick subscription stays until KillAllTimers or destruction.
  void KillTimer(unsigned timerId);
  void KillAllTimers();
  // Raises the tick {timerId, 0, 0, 0, 0} on the bus; dropped without a bus. Returns 1.
  int OnTimer(unsigned timerId) override;

 private:
  CObserverHolder m_holder;
};
