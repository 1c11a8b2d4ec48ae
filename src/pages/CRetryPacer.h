#pragma once
// Paces the requests of the QR-code login, so that a host that fails at once, or answers at once
// with nothing that moves the login on, is not asked again in a tight loop, wherever its replies
// lead: the same request again, back to an earlier step (a cancelled scan) or round to a new code
// (an expired code, a picture that does not come, spent code exchanges). Every next request of
// the login goes through Next, which sends it
// - at once when the login reaches a step it has not reached with the current code, or when the
//   host held the last reply for a second or more (a real long poll);
// - otherwise after a wait: 1 s, then twice as long each time, at most 30 s.
// The waits start over after a held reply and when the login gets further than it got since they
// last started over; going round the same steps again, with the same code or a new one, does not.
// The first request after Reset goes at once. Waits run on the software timers, so they follow
// GetTickCount. UI thread only.

#include <functional>

#include "foundation/CTimerObserver.h"
#include "win32/Types.h"

class CRetryPacer {
 public:
  static constexpr DWORD kHeldReplyMs = 1000;
  static constexpr unsigned kFirstWaitMs = 1000;
  static constexpr unsigned kLongestWaitMs = 30000;

  // Sends the request of the step now or after the wait. Steps count in the order a login walks
  // them; a request of step 0 begins the steps of a new code. failed: the reply that leads here
  // was a failed transfer, which never counts as held.
  void Next(int step, bool failed, std::function<void()> send);
  // Drops a request that is still waiting; the waits keep growing from where they were.
  void Cancel();
  // The login is over: a waiting request is dropped, the next one goes at once and the waits
  // start over.
  void Reset();

 private:
  void Send(int step, const std::function<void()>& send);

  CTimerObserver m_timer;
  bool m_sentAny = false;
  DWORD m_sentAt = 0;
  // The furthest step reached with the current code, and since the waits last started over.
  int m_codeStep = 0;
  int m_bestStep = 0;
  unsigned m_nextWaitMs = kFirstWaitMs;
};
