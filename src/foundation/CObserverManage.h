#pragma once
// The event bus: subscribers by integer event id, every callback run on the UI thread. An event
// raised on another thread is handed to the UI thread with a blocking SendMessageW of
// WM_OBSERVER_DISPATCH to the main window, so the raising thread's data stays valid while the
// callbacks run. Removal only marks a subscription; marked ones are erased where no walk over
// them can be in progress (the outermost Notify of their event, or the five-minute sweep).
// The map and the sets are touched on the UI thread only; no lock is taken.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "Singleton.h"
#include "win32/Messages.h"
#include "win32/Types.h"

constexpr int EVENT_ID_BASE = 0x11000000;
constexpr DWORD OBSERVER_SWEEP_INTERVAL = 300000;
// wParam: ObserverEvent*; lParam: 0.
constexpr UINT WM_OBSERVER_DISPATCH = WM_USER + 1;

// Pointer-sized, since an HTTP completion carries pointers to the worker's body and cookie.
using ObserverWord = std::uintptr_t;

struct ObserverEvent {
  ObserverWord eventId;
  ObserverWord param1;
  ObserverWord param2;
  ObserverWord param3;
  ObserverWord param4;
};

// (own observer id, param1..param4); the result is not used.
using ObserverCallback =
    std::function<bool(int, ObserverWord, ObserverWord, ObserverWord, ObserverWord)>;

struct ObserverItem {
  ObserverCallback callback;
  DWORD priority;
  int eventId;
  DWORD observerId;
  // The lazy-removal mark; not part of the order, so it may change inside the set.
  mutable bool removed = false;

  // Higher priority first, then the lower observer id.
  bool operator<(const ObserverItem& other) const {
    if (priority != other.priority) return priority > other.priority;
    return observerId < other.observerId;
  }
};

// 1 while no callback is being run by Notify; only Notify touches it.
extern unsigned char g_notifyOutermost;

class CObserverManage : public Singleton<CObserverManage> {
 public:
  ~CObserverManage() override;

  // A fresh event id; the first is EVENT_ID_BASE + 1. Request and timer ids share this counter.
  int NewEventId();
  // UI thread. Returns the new subscription's observer id (the first is 2).
  int AddObserver(int eventId, ObserverCallback callback, DWORD priority);
  // UI thread. Marks the event's subscriptions with that observer id (-1: all of them) as
  // removed; always returns false.
  bool RemoveObserver(int eventId, int observerId);
  // Any thread. On the UI thread runs the event's callbacks at once; from another thread blocks
  // until they have run there, or drops the event when there is no main window. Static, so that
  // a worker finishing at shut-down never touches a bus that the UI thread is destroying: call
  // it as CObserverManage::Notify(event); without a bus the event is dropped.
  static void Notify(ObserverEvent event);
  // UI thread: the event's subscriptions still held, marked ones included.
  std::size_t CountItems(int eventId) const;

 private:
  friend class Singleton<CObserverManage>;
  CObserverManage();
  void NotifyOnOwnerThread(const ObserverEvent& event);
  void SweepIfDue();

  std::map<int, std::set<ObserverItem>> m_observers;
  volatile LONG m_observerIdCounter = 1;
  volatile LONG m_eventIdCounter = EVENT_ID_BASE;
  // Process-wide rather than a plain member: a worker decides which path to take by reading it,
  // and at shut-down it may do so while the UI thread is ending the bus. 0 while no bus exists.
  static inline std::atomic<DWORD> m_ownerThread{0};
  DWORD m_lastSweep;
};
