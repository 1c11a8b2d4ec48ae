#pragma once
// A subscriber's own record of its subscriptions on the event bus; destroying the holder
// removes every subscription it made. UI thread only.

#include <set>
#include <utility>

#include "CObserverManage.h"

class CObserverHolder {
 public:
  // (event id, observer id)
  using Subscription = std::pair<int, int>;
  struct UnsignedOrder {
    bool operator()(const Subscription& a, const Subscription& b) const {
      return std::pair<unsigned, unsigned>(a.first, a.second) <
             std::pair<unsigned, unsigned>(b.first, b.second);
    }
  };
  using Subscriptions = std::set<Subscription, UnsignedOrder>;

  CObserverHolder() = default;
  CObserverHolder(const CObserverHolder&) = delete;
  CObserverHolder& operator=(const CObserverHolder&) = delete;
  virtual ~CObserverHolder();

  // Subscribes with priority 0 and remembers the pair; the bus must exist.
  int Register(int eventId, ObserverCallback callback);
  // Forgets the pair (observer id -1: every pair of the event), then removes the subscription
  // from the bus even when this holder did not make it. Returns false.
  bool Unregister(int eventId, int observerId);
  void UnregisterAll();
  Subscriptions::const_iterator Find(const Subscription& subscription) const;
  const Subscriptions& GetSubscriptions() const { return m_subscriptions; }

 private:
  Subscriptions m_subscriptions;
};
