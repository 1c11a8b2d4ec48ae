#pragma once
// Paces the QR-code login's retries of one step, so that a host that fails at once, or answers
// at once with nothing the login looks for, is not asked again in a tight loop. A retry after
// a failure or a reply that came back within a second waits first: 1 s, then twice as long
// each time such retries follow one another, at most 30 s. A reply the host held for a second
// or more (a real long poll) is followed at once, and so is any step after a reply that moved
// the login on. Waits run on the software timers, so they follow GetTickCount. UI thread only.

#include <functional>

#include "foundation/CTimerObserver.h"
#include "win32/Types.h"

class CRetryPacer {
 public:
  static constexpr DWORD kHeldReplyMs = 1000;
  static constexpr unsigned kFirstWaitMs = 1000;
  static constexpr unsigned kLongestWaitMs = 30000;

  // A request of the step goes out now.
  void Sent();
  // The last reply moved the login on: the next retry starts the waits over.
  void MovedOn();
  // Runs retry now or after the wait that the last request earned.
  void Retry(bool failed, std::function<void()> retry);
  // Drops a retry that is still waiting; the waits keep growing from where they were.
  void Cancel();

  // The wait the next paced retry takes.
  unsigned NextWaitMs() const { return m_nextWaitMs; }

 private:
  CTimerObserver m_timer;
  DWORD m_sentAt = 0;
  unsigned m_nextWaitMs = kFirstWaitMs;
};
