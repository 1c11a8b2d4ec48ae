/*
 * Bridges the timer manager and the observer bus. SetTimer takes a fresh bus event id, registers a
 * subscription under it in m_holder, and sets a manager timer with that same id. Each manager tick
 * comes back through OnTimer, which raises the id as an event; the subscription then runs the
 * stored callback.
 */
#include "CTimerObserver.h"

#include "CTimerManager.h"

CTimerObserver::~CTimerObserver() { KillAllTimers(); }

unsigned CTimerObserver::SetTimer(unsigned intervalMs, bool oneShot, TimerCallback callback) {
  const unsigned id = static_cast<unsigned>(CObserverManage::GetInstance()->NewEventId());
  m_holder.Register(static_cast<int>(id),
                    [this, id, oneShot, callback = std::move(callback)](
                        int, ObserverWord, ObserverWord, ObserverWord, ObserverWord) {
                      // Killed first: the callback may end this observer.
                      if (oneShot) KillTimer(id);
                      callback(id);
                      return true;
                    });
  // Mode 1 leaves callback time out of this timer's count, since only modes above 2 add it.
  CTimerManager::GetInstance()->SetTimer(this, id, intervalMs, 1);
  return id;
}

void CTimerObserver::KillTimer(unsigned timerId) {
  CTimerManager::GetInstance()->KillTimer(this, timerId);
}

void CTimerObserver::KillAllTimers() {
  // Each subscription's event id is one of this observer's timer ids, so walking the subscriptions
  // reaches every timer set here. Dropping them afterwards leaves any later tick event with no
  // callback to run.
  for (const CObserverHolder::Subscription& s : m_holder.GetSubscriptions()) {
    CTimerManager::GetInstance()->KillTimer(this, static_cast<unsigned>(s.first));
  }
  m_holder.UnregisterAll();
}

int CTimerObserver::OnTimer(unsigned timerId) {
  CObserverManage::Notify(ObserverEvent{timerId, 0, 0, 0, 0});
  return 1;
}
