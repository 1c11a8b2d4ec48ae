/*
 * Keeps subscriptions in per-event sets and runs their callbacks on the thread that created the
 * bus; removals are only marked and are erased while no callback of Notify is running, as
 * g_notifyOutermost tracks.
 */
#include "CObserverManage.h"

#include "MainWindowHook.h"
#include "win32/Threads.h"
#include "win32/Ticks.h"
#include "win32/Window.h"

unsigned char g_notifyOutermost = 1;

CObserverManage::CObserverManage() : m_lastSweep(GetTickCount()) {
  m_ownerThread.store(GetCurrentThreadId(), std::memory_order_release);
}

// After this no thread's id matches, so any later Notify takes the message path.
CObserverManage::~CObserverManage() { m_ownerThread.store(0, std::memory_order_release); }

int CObserverManage::NewEventId() { return InterlockedIncrement(&m_eventIdCounter); }

int CObserverManage::AddObserver(int eventId, ObserverCallback callback, DWORD priority) {
  const int observerId = InterlockedIncrement(&m_observerIdCounter);
  m_observers[eventId].insert(
      ObserverItem{std::move(callback), priority, eventId, static_cast<DWORD>(observerId), false});
  return observerId;
}

bool CObserverManage::RemoveObserver(int eventId, int observerId) {
  auto entry = m_observers.find(eventId);
  if (entry == m_observers.end()) return false;
  for (const ObserverItem& item : entry->second) {
    if (observerId == -1 || item.observerId == static_cast<DWORD>(observerId)) item.removed = true;
  }
  return false;
}

void CObserverManage::Notify(ObserverEvent event) {
  // Another thread reads nothing of the bus object itself: at shut-down it may be going.
  if (GetCurrentThreadId() != m_ownerThread.load(std::memory_order_acquire)) {
    // The copy lives on this thread's stack, and SendMessageW returns only after the window has
    // handled the message, so its address stays valid meanwhile.
    ObserverEvent copy = event;
    if (HWND mainWindow = GetMainWindowHandle()) {
      SendMessageW(mainWindow, WM_OBSERVER_DISPATCH, reinterpret_cast<WPARAM>(&copy), 0);
    }
    return;
  }
  if (CObserverManage* bus = GetInstance()) bus->NotifyOnOwnerThread(event);
}

void CObserverManage::NotifyOnOwnerThread(const ObserverEvent& event) {
  auto entry = m_observers.find(static_cast<int>(event.eventId));
  if (entry != m_observers.end()) {
    std::set<ObserverItem>& items = entry->second;
    for (auto it = items.begin(); it != items.end();) {
      if (it->removed) {
        // A callback may raise another event and re-enter here while this set is being walked;
        // erasing then could invalidate the outer walk's iterator, so only the outermost call
        // erases.
        it = g_notifyOutermost == 1 ? items.erase(it) : std::next(it);
        continue;
      }
      const bool outermost = g_notifyOutermost == 1;
      if (outermost) g_notifyOutermost = 0;
      it->callback(static_cast<int>(it->observerId), event.param1, event.param2, event.param3,
                   event.param4);
      if (outermost) g_notifyOutermost = 1;
      ++it;
    }
  }
  SweepIfDue();
}

std::size_t CObserverManage::CountItems(int eventId) const {
  auto entry = m_observers.find(eventId);
  return entry == m_observers.end() ? 0 : entry->second.size();
}

void CObserverManage::SweepIfDue() {
  const DWORD now = GetTickCount();
  // Runs at most once per OBSERVER_SWEEP_INTERVAL ticks; a sweep made inside a callback only drops
  // events whose sets are already empty.
  if (!(now > m_lastSweep + OBSERVER_SWEEP_INTERVAL)) return;
  m_lastSweep = now;
  for (auto entry = m_observers.begin(); entry != m_observers.end();) {
    if (g_notifyOutermost == 1)
      std::erase_if(entry->second, [](const ObserverItem& item) { return item.removed; });
    entry = entry->second.empty() ? m_observers.erase(entry) : std::next(entry);
  }
}
