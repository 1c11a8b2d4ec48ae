/*
 * Tests CTimerManager, which serves many (owner, id) timers from the single window timer
 * ID_TIMER_MANAGER. On each window-timer cycle the manager adds that cycle's gap, scripted by
 * ScriptCycles, to every active item. When the accumulated time exceeds the interval it calls the
 * owner's OnTimer and keeps only the remainder. Killed items are flagged and erased on the next
 * cycle. The window timer starts with the first timer once a main window is known, and stops when
 * the last timer is gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BusWindowFixture.h"
#include "support/MessagePump.h"

namespace {

using TimerManagerTest = BusWindowFixture;

// A timer owner that records at which window-timer cycle each of its timers fired.
struct RecordingOwner : ITimerCallBack {
  // Each entry is a pair of the fixture's cycle count at the time of the call and the timer id.
  std::vector<std::pair<int, unsigned>> fired;  // (cycle, timer id)
  std::function<void(unsigned)> onFire;
  // `onFire` lets a test act from inside the manager's cycle, for example to kill or set a timer.
  int OnTimer(unsigned id) override {
    fired.emplace_back(BusWindowFixture::Cycles(), id);
    if (onFire) onFire(id);
    return 0;
  }
};

// Returns null once the item has been erased from the manager's list, not merely killed.
const CTimerManager::TimerItem* Find(const ITimerCallBack* owner, unsigned id) {
  for (const auto& item : CTimerManager::GetInstance()->GetTimers()) {
    if (item.owner == owner && item.nIDEvent == id) return &item;
  }
  return nullptr;
}

bool WindowTimerRunning(HWND window) {
  // KillTimer reports whether there was one; put it back when there was.
  if (!KillTimer(window, ID_TIMER_MANAGER)) return false;
  // Restarts the timer with the same elapse and no TIMERPROC, so the probe leaves the window timer
  // as it found it.
  SetTimer(window, ID_TIMER_MANAGER, TIMER_MANAGER_ELAPSE, nullptr);
  return true;
}

TEST_F(TimerManagerTest, AccumulatesCycleTimesAndCarriesTheRemainder) {
  ScriptCycles(1000, {20, 20, 20, 20, 20});
  RecordingOwner owner;
  CTimerManager::GetInstance()->SetTimer(&owner, 7, 30, 1);
  std::vector<unsigned> elapsed;
  ASSERT_TRUE(PumpUntil([&] {
    // Appends one accumulated value after each completed cycle, giving one entry per cycle.
    if (static_cast<int>(elapsed.size()) < Cycles()) elapsed.push_back(Find(&owner, 7)->elapsed);
    return Cycles() >= 5;
  }));
  // 20 (no call), 40 (call, keeps 10), 30 (not above the interval), 50 (call, keeps 20), 40 (call,
  // 10).
  EXPECT_EQ(elapsed, (std::vector<unsigned>{20, 10, 30, 20, 10}));
  EXPECT_EQ(owner.fired, (std::vector<std::pair<int, unsigned>>{{2, 7}, {4, 7}, {5, 7}}));
}

TEST_F(TimerManagerTest, AStallFiresOnceWithoutCatchingUp) {
  // A single 70 gap against a 30 interval gives one call and keeps 10, so missed intervals are
  // dropped rather than called again.
  ScriptCycles(1000, {70});
  RecordingOwner owner;
  CTimerManager::GetInstance()->SetTimer(&owner, 1, 30, 1);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 1; }));
  EXPECT_EQ(owner.fired.size(), 1u);
  EXPECT_EQ(Find(&owner, 1)->elapsed, 10u);
}

TEST_F(TimerManagerTest, ATimerSetJustBeforeACycleCountsTheWholeGapSinceTheLastCycle) {
  ScriptCycles(1000, {20, 50});
  RecordingOwner first, late;
  CTimerManager::GetInstance()->SetTimer(&first, 1, 1000, 1);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 1; }));
  // Set between cycles, yet at cycle 2 it counts the whole 50 gap since cycle 1, which is above
  // 30, so it fires.
  CTimerManager::GetInstance()->SetTimer(&late, 2, 30, 1);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 2; }));
  EXPECT_EQ(late.fired, (std::vector<std::pair<int, unsigned>>{{2, 2}}));
}

TEST_F(TimerManagerTest, KillingInsideACallbackStopsTheTimerAndTheLastOneStopsTheWindowTimer) {
  ScriptCycles(1000, {40, 40, 40});
  RecordingOwner owner;
  owner.onFire = [&](unsigned id) { CTimerManager::GetInstance()->KillTimer(&owner, id); };
  CTimerManager::GetInstance()->SetTimer(&owner, 3, 30, 1);
  EXPECT_TRUE(WindowTimerRunning(window));
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 1; }));
  // Killed during cycle 1, the item is only flagged; cycle 2 erases it, and with nothing left the
  // window timer stops.
  ASSERT_NE(Find(&owner, 3), nullptr) << "killed items stay until the next cycle";
  EXPECT_EQ(Find(&owner, 3)->active, 0);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 2; }));
  EXPECT_EQ(Find(&owner, 3), nullptr);
  EXPECT_FALSE(WindowTimerRunning(window));
  // Pumping a whole period proves that no further cycles happen.
  ASSERT_TRUE(PumpForPeriods(TIMER_MANAGER_ELAPSE));
  EXPECT_EQ(Cycles(), 2);
  EXPECT_EQ(owner.fired.size(), 1u);

  // The next first timer starts the window timer again.
  CTimerManager::GetInstance()->SetTimer(&owner, 4, 30, 1);
  EXPECT_TRUE(WindowTimerRunning(window));
}

TEST_F(TimerManagerTest, TimersSetBeforeTheMainWindowIsKnownRunOnceItIs) {
  SetMainWindowHandle(0);
  ScriptCycles(1000, {20, 20});
  RecordingOwner first, second;
  CTimerManager::GetInstance()->SetTimer(&first, 1, 10, 1);
  CTimerManager::GetInstance()->SetTimer(&second, 2, 10, 1);
  // SetTimer still records both items while there is no main window; they start only when one is
  // set.
  EXPECT_FALSE(WindowTimerRunning(window)) << "no window: nothing starts yet";
  ASSERT_TRUE(PumpForPeriods(TIMER_MANAGER_ELAPSE));
  EXPECT_EQ(Cycles(), 0);

  SetMainWindowHandle(window);
  EXPECT_TRUE(WindowTimerRunning(window));
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 2; }));
  // Each 20 gap exceeds the 10 interval, so both timers fire in both cycles.
  EXPECT_EQ(first.fired, (std::vector<std::pair<int, unsigned>>{{1, 1}, {2, 1}}));
  EXPECT_EQ(second.fired, (std::vector<std::pair<int, unsigned>>{{1, 2}, {2, 2}}));
}

TEST_F(TimerManagerTest, AKnownMainWindowWithoutTimersGetsNoWindowTimer) {
  SetMainWindowHandle(0);
  SetMainWindowHandle(window);
  // Setting a main window starts the window timer only if timers exist.
  EXPECT_FALSE(WindowTimerRunning(window));
}

TEST_F(TimerManagerTest, ATimerSetInsideACallbackIsVisitedInTheSameCycle) {
  ScriptCycles(1000, {40});
  RecordingOwner owner;
  owner.onFire = [&](unsigned id) {
    // Timer 2 still receives cycle 1's 40 gap, which is above 10, so it fires in the same cycle.
    if (id == 1) CTimerManager::GetInstance()->SetTimer(&owner, 2, 10, 1);
  };
  CTimerManager::GetInstance()->SetTimer(&owner, 1, 30, 1);
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 1; }));
  EXPECT_EQ(owner.fired, (std::vector<std::pair<int, unsigned>>{{1, 1}, {1, 2}}));
}

TEST_F(TimerManagerTest, KillAndReArm) {
  ScriptCycles(1000, {20});
  RecordingOwner a, b;
  CTimerManager* manager = CTimerManager::GetInstance();
  manager->SetTimer(&a, 1, 100, 1);
  manager->SetTimer(&a, 2, 100, 1);
  manager->SetTimer(&b, 1, 100, 1);
  // The null owner, id 0 and interval 0 are rejected, leaving a1, a2 and b1.
  manager->SetTimer(nullptr, 5, 100, 1);
  manager->SetTimer(&b, 0, 100, 1);
  manager->SetTimer(&b, 6, 0, 1);
  EXPECT_EQ(manager->GetTimers().size(), 3u) << "null owner, id 0 and interval 0 are ignored";
  ASSERT_TRUE(PumpUntil([&] { return Cycles() >= 1; }));

  // -1 as an id kills all of the owner's timers but not other owners' timers.
  manager->KillTimer(&a, static_cast<unsigned>(-1));
  EXPECT_EQ(Find(&a, 1)->active, 0);
  EXPECT_EQ(Find(&a, 2)->active, 0);
  EXPECT_EQ(Find(&b, 1)->active, 1);

  // Re-arming before the next cycle keeps the item's place, takes the new interval and keeps
  // what it had accumulated (a kill resets that to 0).
  manager->SetTimer(&b, 1, 50, 1);
  EXPECT_EQ(Find(&b, 1)->uElapse, 50u);
  // 20 is what cycle 1 added, since 20 did not exceed 100.
  EXPECT_EQ(Find(&b, 1)->elapsed, 20u);
  manager->SetTimer(&a, 2, 60, 1);
  EXPECT_EQ(Find(&a, 2)->active, 1);
  EXPECT_EQ(Find(&a, 2)->elapsed, 0u);
  // OnTimer with any id other than ID_TIMER_MANAGER returns 0.
  EXPECT_EQ(manager->OnTimer(ID_TIMER_MANAGER + 1), 0);
}

}  // namespace
