/*
 * Tests CTimerObserver. Its SetTimer takes an event id from the bus, subscribes the callback to
 * that event and arms a CTimerManager timer. Each tick is published on the bus with the timer id,
 * so callbacks run only while the bus exists. The tests cover repeating and one-shot timers,
 * destroying an observer in the middle of a cycle, and ticks raised with no bus.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BusWindowFixture.h"
#include "foundation/CTimerObserver.h"
#include "support/MessagePump.h"

namespace {

using TimerObserverTest = BusWindowFixture;

TEST_F(TimerObserverTest, TicksTravelThroughTheBusWithTheTimerId) {
  ScriptCycles(5000, {40, 40, 40});
  CTimerObserver observer;
  std::vector<unsigned long> ticks;
  const unsigned id =
      observer.SetTimer(30, false, [&](unsigned long timerId) { ticks.push_back(timerId); });
  // The timer id is the fresh bus's first event id, and the subscription is added under it.
  EXPECT_EQ(id, static_cast<unsigned>(EVENT_ID_BASE + 1));
  EXPECT_EQ(bus->CountItems(static_cast<int>(id)), 1u);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 3; }));
  EXPECT_EQ(ticks, (std::vector<unsigned long>{id, id, id}));

  // Stops the ticks but keeps the bus subscription.
  observer.KillTimer(id);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 4; }));
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(bus->CountItems(static_cast<int>(id)), 1u) << "KillTimer keeps the subscription";
}

TEST_F(TimerObserverTest, OneShotFiresOnce) {
  ScriptCycles(5000, {40, 40, 40});
  CTimerObserver observer;
  int calls = 0;
  observer.SetTimer(30, true, [&](unsigned long) { ++calls; });
  // Its one timer gone, the second cycle also stops the window timer.
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 2; }));
  ASSERT_TRUE(PumpForPeriods(TIMER_MANAGER_ELAPSE));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Cycles(), 2);
}

TEST_F(TimerObserverTest, DestroyingAnObserverWithRunningTimersEndsThemAll) {
  ScriptCycles(5000, {40, 40, 40, 40});
  // The observer is held in a unique_ptr so the survivor's callback can destroy it while the cycle
  // is running.
  auto doomed = std::make_unique<CTimerObserver>();
  CTimerObserver survivor;
  int doomedCalls = 0;
  int survivorCalls = 0;
  // The survivor's callback ends the other observer in the middle of a cycle, before the
  // cycle reaches the other's timers.
  survivor.SetTimer(30, false, [&](unsigned long) {
    ++survivorCalls;
    doomed.reset();
  });
  doomed->SetTimer(30, false, [&](unsigned long) { ++doomedCalls; });
  doomed->SetTimer(30, false, [&](unsigned long) { ++doomedCalls; });
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 1; }));
  EXPECT_EQ(doomedCalls, 0);
  // The reset inside the callback already ran during cycle 1.
  EXPECT_EQ(doomed, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 3; }));
  EXPECT_EQ(doomedCalls, 0);
  EXPECT_EQ(survivorCalls, 3);
  EXPECT_EQ(CTimerManager::GetInstance()->GetTimers().size(), 1u)
      << "the dead observer's items are gone";
}

TEST_F(TimerObserverTest, WithoutABusTicksAreDropped) {
  ScriptCycles(5000, {40});
  CTimerObserver observer;
  int calls = 0;
  observer.SetTimer(30, false, [&](unsigned long) { ++calls; });
  // The bus is destroyed after the timer is armed, so the tick has no bus to reach a callback
  // through.
  Singleton<CObserverManage>::DestroyInstance();
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 1; }));
  EXPECT_EQ(calls, 0);
}

}  // namespace
