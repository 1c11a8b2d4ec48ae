/*
 * Tests the process-wide event bus CObserverManage, reached through the fixture's `bus` and the
 * fixture's main window. The bus hands out event ids, runs each event's subscriptions by priority,
 * and only flags removed subscriptions, erasing them later during an outermost Notify or a
 * periodic sweep. Notify from a worker thread is run on the UI thread and returns only after that.
 * The tests also cover what happens once the singleton is destroyed, and CObserverHolder, which
 * keeps its own subscriptions and removes them when it is destroyed. Each test expects a fresh
 * bus, because the first event id is EVENT_ID_BASE + 1.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "BusWindowFixture.h"
#include "foundation/CObserverHolder.h"
#include "support/MessagePump.h"
#include "win32/Threads.h"

namespace {

using ObserverManageTest = BusWindowFixture;

// The callback appends its tag to `calls` and returns true, so the vector shows dispatch order. A
// null `calls` is only passed where the callback can never run.
ObserverCallback Recording(std::vector<int>* calls, int tag) {
  return [calls, tag](int, ObserverWord, ObserverWord, ObserverWord, ObserverWord) {
    calls->push_back(tag);
    return true;
  };
}

// Goes through the singleton rather than the fixture's `bus`, so it also works from worker threads
// and from inside callbacks. Only the first parameter word is filled in.
void Raise(int eventId, ObserverWord p1 = 0) {
  CObserverManage::GetInstance()->Notify(
      ObserverEvent{static_cast<ObserverWord>(eventId), p1, 0, 0, 0});
}

TEST_F(ObserverManageTest, HandsOutIdsFromOneCounterAndRunsSubscriptionsInOrder) {
  const int first = bus->NewEventId();
  EXPECT_EQ(first, EVENT_ID_BASE + 1);
  EXPECT_EQ(bus->NewEventId(), EVENT_ID_BASE + 2);

  std::vector<int> calls;
  // AddObserver returns the new subscription's id, which RemoveObserver and the callback's first
  // argument use.
  EXPECT_EQ(bus->AddObserver(first, Recording(&calls, 1), 0), 2);
  EXPECT_EQ(bus->AddObserver(first, Recording(&calls, 2), 0), 3);
  bus->AddObserver(first, Recording(&calls, 3), 5);  // higher priority goes first
  int seenId = 0;
  ObserverWord seen[4] = {};
  // The subscription ids so far are 2, 3 and 4, so this one gets 5.
  bus->AddObserver(
      first,
      [&](int id, ObserverWord a, ObserverWord b, ObserverWord c, ObserverWord d) {
        seenId = id;
        seen[0] = a, seen[1] = b, seen[2] = c, seen[3] = d;
        return false;  // ignored
      },
      0);
  bus->Notify(ObserverEvent{static_cast<ObserverWord>(first), 7, 8, 9, 10});
  // The priority-5 item runs first, then equal-priority items in the order they were added. The
  // last callback's false return does not stop the walk.
  EXPECT_EQ(calls, (std::vector<int>{3, 1, 2}));
  // 5 is this subscription's own id, not the event id, so callbacks receive their subscription id
  // first and then the four event words.
  EXPECT_EQ(seenId, 5);
  EXPECT_EQ(seen[0], 7u);
  EXPECT_EQ(seen[3], 10u);

  Raise(bus->NewEventId());  // an event nobody subscribed to is ignored
  // All three calls are expected to return false: for an existing id (2), for an unknown id (999),
  // and for an unknown event with -1.
  EXPECT_FALSE(bus->RemoveObserver(first, 2));
  EXPECT_FALSE(bus->RemoveObserver(first, 999));
  EXPECT_FALSE(bus->RemoveObserver(12345, -1));
}

TEST_F(ObserverManageTest, RemovedSubscriptionsAreNeverCalledAndGoAtTheNextOutermostNotify) {
  const int event = bus->NewEventId();
  int selfCalls = 0;
  std::vector<int> calls;
  bus->AddObserver(
      event,
      [&](int ownId, ObserverWord, ObserverWord, ObserverWord, ObserverWord) {
        ++selfCalls;
        // Removing itself while it is being called only flags the item, because the walk is still
        // standing on it.
        CObserverManage::GetInstance()->RemoveObserver(event, ownId);
        return true;
      },
      0);
  // Removed before any Notify, so it is never called and the next walk can erase it as it passes.
  const int early = bus->AddObserver(event, Recording(&calls, 1), 0);
  bus->RemoveObserver(event, early);

  Raise(event);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_TRUE(calls.empty());
  // The first walk erased `early`, which was already flagged when reached, but it keeps the item
  // it was standing on when that item flagged itself.
  EXPECT_EQ(bus->CountItems(event), 1u)
      << "the self-removed item stays until the next notification";
  Raise(event);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(bus->CountItems(event), 0u);
}

TEST_F(ObserverManageTest, NestedNotifyNeitherCallsNorErasesRemovedItems) {
  const int outer = bus->NewEventId();
  const int inner = bus->NewEventId();
  std::vector<int> calls;
  const int removedInner = bus->AddObserver(inner, Recording(&calls, 10), 0);
  bus->AddObserver(inner, Recording(&calls, 11), 0);
  bus->RemoveObserver(inner, removedInner);
  int laterOuter = 0;
  bool nested = false;
  bus->AddObserver(
      outer,
      [&](int, ObserverWord, ObserverWord, ObserverWord, ObserverWord) {
        calls.push_back(1);
        if (nested) return true;
        nested = true;
        // Flagged before the outer walk reaches it, so neither the nested walk nor the outer walk
        // calls it.
        CObserverManage::GetInstance()->RemoveObserver(outer, laterOuter);
        Raise(inner);
        // Still 2, because this Notify is nested and does not erase the flagged `removedInner`.
        EXPECT_EQ(CObserverManage::GetInstance()->CountItems(inner), 2u);
        Raise(outer);
        // Still 3, because the nested outer walk erases nothing, including the flagged
        // `laterOuter`.
        EXPECT_EQ(CObserverManage::GetInstance()->CountItems(outer), 3u);
        return true;
      },
      0);
  laterOuter = bus->AddObserver(outer, Recording(&calls, 2), 0);
  bus->AddObserver(outer, Recording(&calls, 3), 0);

  Raise(outer);
  // outer#1 → inner: 11 only → nested outer: 1 (no nesting), 3 → back in the outer walk: 3.
  EXPECT_EQ(calls, (std::vector<int>{1, 11, 1, 3, 3}));
  // The outermost walk erased `laterOuter` on its way past, leaving 3 items minus 1.
  EXPECT_EQ(bus->CountItems(outer), 2u) << "the outer walk erases what it passes";
  EXPECT_EQ(bus->CountItems(inner), 2u);
  // Now outermost, so this Notify finally erases `removedInner`.
  Raise(inner);
  EXPECT_EQ(bus->CountItems(inner), 1u);
}

TEST_F(ObserverManageTest, WorkerNotifyReturnsOnlyAfterTheCallbacksRanOnTheUiThread) {
  const int event = bus->NewEventId();
  const DWORD uiThread = GetCurrentThreadId();
  std::atomic<DWORD> callbackThread{0};
  std::atomic<bool> callbackDone{false};
  std::atomic<bool> sawCallbackOnReturn{false};
  std::atomic<bool> workerDone{false};
  int payload = 0;
  bus->AddObserver(
      event,
      [&](int, ObserverWord p1, ObserverWord, ObserverWord, ObserverWord) {
        callbackThread = GetCurrentThreadId();
        *reinterpret_cast<int*>(p1) = 42;  // the worker's data is still alive
        callbackDone = true;
        return true;
      },
      0);

  std::thread worker([&] {
    int onWorkerStack = 0;
    // `p1` carries a pointer into the worker's stack, which the UI-thread callback writes through.
    Raise(event, reinterpret_cast<ObserverWord>(&onWorkerStack));
    sawCallbackOnReturn = callbackDone.load();
    payload = onWorkerStack;
    workerDone = true;
  });
  // The callback runs only when the UI thread pumps messages, so joining before pumping would
  // leave the worker waiting indefinitely.
  ASSERT_TRUE(PumpUntil([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_EQ(callbackThread.load(), uiThread);
  EXPECT_TRUE(sawCallbackOnReturn);
  EXPECT_EQ(payload, 42);

  // Without a main window the event is dropped at once.
  SetMainWindowHandle(0);
  callbackDone = false;
  std::thread dropped([&] { Raise(event); });
  dropped.join();
  // Drains anything posted, so a late delivery would show up in `callbackDone`.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(callbackDone);
  // Dropping the event leaves the subscription in place.
  EXPECT_EQ(bus->CountItems(event), 1u);
}

TEST_F(ObserverManageTest, WorkerNotifyAfterTheBusEndedPublishesNothing) {
  const int event = bus->NewEventId();
  std::atomic<int> calls{0};
  bus->AddObserver(
      event,
      [&](int, ObserverWord, ObserverWord, ObserverWord, ObserverWord) {
        ++calls;
        return true;
      },
      0);
  // The UI thread ends the bus while the main window still lives; a worker raises its event
  // afterwards.
  Singleton<CObserverManage>::DestroyInstance();
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    // Uses the static Notify directly because GetInstance returns null once the singleton is
    // destroyed.
    CObserverManage::Notify(ObserverEvent{static_cast<ObserverWord>(event), 0, 0, 0, 0});
    workerDone = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_EQ(calls, 0);
}

TEST_F(ObserverManageTest, DestroyingTheBusFreesSubscriptionsWithoutCallingThem) {
  // The lambda's copy of `token` raises the use count to 2, which shows whether the bus still
  // holds the callback.
  auto token = std::make_shared<int>(0);
  bool called = false;
  bus->AddObserver(
      bus->NewEventId(),
      [token, &called](int, ObserverWord, ObserverWord, ObserverWord, ObserverWord) {
        called = true;
        return true;
      },
      0);
  CObserverHolder holder;
  // Its callback has a null vector and is never raised.
  holder.Register(bus->NewEventId(), Recording(nullptr, 0));
  EXPECT_EQ(token.use_count(), 2);
  Singleton<CObserverManage>::DestroyInstance();
  EXPECT_EQ(Singleton<CObserverManage>::GetInstance(), nullptr);
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(called);
  EXPECT_FALSE(holder.Unregister(EVENT_ID_BASE + 2, 3));  // without a bus: nothing to touch
}

struct SweepCase {
  const char* name;
  DWORD startTick;  // the tick count when the bus is made
  DWORD laterTick;  // the tick count of the notification
  bool sweeps;
};

// Lets gtest print the case by its name.
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class ObserverSweepTest : public BusWindowFixture, public testing::WithParamInterface<SweepCase> {};

TEST_P(ObserverSweepTest, SweepsRemovedItemsOfOtherEventsOnlyWhenDue) {
  const SweepCase& c = GetParam();
  Singleton<CObserverManage>::DestroyInstance();
  // Pinned before CreateInstance, so the new bus records startTick as its last sweep.
  tickcount_testing::Pin(c.startTick);
  bus = Singleton<CObserverManage>::CreateInstance();
  const int idle = bus->NewEventId();
  const int busy = bus->NewEventId();
  // The idle item is flagged and never notified, so only a sweep during another event's Notify can
  // erase it.
  bus->RemoveObserver(idle, bus->AddObserver(idle, Recording(nullptr, 0), 0));
  tickcount_testing::Pin(c.laterTick);
  Raise(busy);
  EXPECT_EQ(bus->CountItems(idle), c.sweeps ? 0u : 1u);
}

// A sweep is due when laterTick is above startTick + 300000 computed in 32 bits. 1000 + 300000 =
// 301000, so 301000 is not due and 301001 is. 0xFFFFFF00 + 300000 wraps to 299744, so 0xFFFFFF01
// and 299745 are due and 5 is not.
INSTANTIATE_TEST_SUITE_P(
    Ticks, ObserverSweepTest,
    testing::Values(SweepCase{"WithinFiveMinutes", 1000, 301000, false},
                    SweepCase{"AfterFiveMinutes", 1000, 301001, true},
                    // lastSweep + 300000 wraps to a small number: every later tick is "due"
                    SweepCase{"SumWrapsPast2To32", 0xFFFFFF00u, 0xFFFFFF01u, true},
                    // once the tick count wraps too, the wrapped sum is due again only later
                    SweepCase{"TickWrapped", 0xFFFFFF00u, 5, false},
                    SweepCase{"FiveMinutesAfterStart", 0xFFFFFF00u, 299745, true}),
    [](const testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

TEST_F(ObserverManageTest, HolderRemovesItsOwnAndUnregisterAllOfAnEventRemovesOthersToo) {
  const int event = bus->NewEventId();
  const int other = bus->NewEventId();
  std::vector<int> calls;
  bus->AddObserver(event, Recording(&calls, 0), 0);  // not the holder's
  {
    CObserverHolder holder;
    const int mine = holder.Register(event, Recording(&calls, 1));
    holder.Register(other, Recording(&calls, 2));
    // Find takes an (event, subscription id) pair and returns end() when the holder does not have
    // it.
    EXPECT_NE(holder.Find({event, mine}), holder.GetSubscriptions().end());
    // With -1 the call removes every subscription of the event, including the one the holder does
    // not own. It returns false, and the holder keeps only its `other` entry.
    EXPECT_FALSE(holder.Unregister(event, -1));
    EXPECT_TRUE(holder.GetSubscriptions().size() == 1);
    Raise(event);
    EXPECT_TRUE(calls.empty()) << "-1 removes every subscription of the event";
    Raise(other);
    EXPECT_EQ(calls, (std::vector<int>{2}));
  }
  Raise(other);
  EXPECT_EQ(calls, (std::vector<int>{2})) << "the holder's destruction removed its subscription";
}

}  // namespace
