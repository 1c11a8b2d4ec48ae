/*
 * Keeps the (event id, observer id) pairs this holder registered and removes them from the bus
 * singleton on request or on destruction.
 */
#include "CObserverHolder.h"

CObserverHolder::~CObserverHolder() { UnregisterAll(); }

int CObserverHolder::Register(int eventId, ObserverCallback callback) {
  const int observerId =
      CObserverManage::GetInstance()->AddObserver(eventId, std::move(callback), 0);
  m_subscriptions.insert({eventId, observerId});
  return observerId;
}

bool CObserverHolder::Unregister(int eventId, int observerId) {
  // With -1 every pair of the event is forgotten, and the -1 passed on makes the bus mark all the
  // event's subscriptions.
  if (observerId == -1) {
    std::erase_if(m_subscriptions, [&](const Subscription& s) { return s.first == eventId; });
  } else {
    m_subscriptions.erase({eventId, observerId});
  }
  CObserverManage* bus = CObserverManage::GetInstance();
  return bus ? bus->RemoveObserver(eventId, observerId) : false;
}

void CObserverHolder::UnregisterAll() {
  if (CObserverManage* bus = CObserverManage::GetInstance()) {
    for (const Subscription& s : m_subscriptions) bus->RemoveObserver(s.first, s.second);
  }
  m_subscriptions.clear();
}

CObserverHolder::Subscriptions::const_iterator CObserverHolder::Find(
    const Subscription& subscription) const {
  return m_subscriptions.find(subscription);
}
