// Jobs run on a thread of their own while the UI thread goes on; their results come back on the UI
// thread through the bus, unless their owner cancelled or went first.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "BusWindowFixture.h"
#include "foundation/CBackgroundJobs.h"
#include "support/MessagePump.h"
#include "support/NoNewThreads.h"
#include "support/ThreadCount.h"
#include "win32/Threads.h"

namespace {

using BackgroundJobsTest = BusWindowFixture;

// A job that waits for its go and tells the thread it ran on, and that thread's name.
struct Gate {
  std::atomic<bool> go{false};
  std::string workThreadName;  // written before workThread
  std::atomic<DWORD> workThread{0};
};

std::function<std::string()> Work(const std::shared_ptr<Gate>& gate) {
  return [gate] {
    gate->workThreadName = CurrentThreadName();
    gate->workThread = GetCurrentThreadId();
    while (!gate->go) std::this_thread::yield();
    return std::string("read");
  };
}

bool NoJobInFlight() { return CBackgroundJobs::JobsInFlight() == 0; }
bool NoThreadAtWork() { return CBackgroundJobs::ThreadsAtWork() == 0; }

// Runs a job that goes at once, to its very end; the thread it ran on.
DWORD RunToItsEnd(CBackgroundJobs& owner) {
  auto gate = std::make_shared<Gate>();
  gate->go = true;
  CBackgroundJobs::Run<std::string>(&owner, Work(gate), [](std::string&) {});
  EXPECT_TRUE(PumpUntil(NoThreadAtWork));
  return gate->workThread.load();
}

TEST_F(BackgroundJobsTest, TheWorkRunsOffTheUiThreadAndItsResultComesBackOnIt) {
  CBackgroundJobs owner;
  auto gate = std::make_shared<Gate>();
  std::string delivered;
  DWORD deliveredOn = 0;
  CBackgroundJobs::Run<std::string>(&owner, Work(gate), [&](std::string& result) {
    delivered = std::move(result);
    deliveredOn = GetCurrentThreadId();
  });
  ASSERT_TRUE(PumpUntil([&] { return gate->workThread != 0; }));
  EXPECT_NE(gate->workThread, GetCurrentThreadId());
  EXPECT_EQ(gate->workThreadName, kBackgroundThreadName) << "named before it runs";
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(delivered, "") << "the UI thread goes on meanwhile";
  EXPECT_EQ(CBackgroundJobs::JobsInFlight(), 1);
  gate->go = true;
  ASSERT_TRUE(PumpUntil([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered, "read");
  EXPECT_EQ(deliveredOn, GetCurrentThreadId());
  EXPECT_TRUE(owner.GetSubscriptions().empty());
  EXPECT_TRUE(PumpUntil(NoJobInFlight));
}

// A reading's result is large: what the UI thread leaves in it, and what it puts there in
// exchange (the list a new one replaced), is freed on the job's thread.
TEST_F(BackgroundJobsTest, WhatTheDeliveryLeavesInTheResultIsFreedOnTheJobsThread) {
  CBackgroundJobs owner;
  auto gate = std::make_shared<Gate>();
  gate->go = true;
  std::atomic<DWORD> freedOn{0};
  const auto freedHere = [&freedOn](int* value) {
    freedOn = GetCurrentThreadId();
    delete value;
  };
  std::shared_ptr<int> held(new int(1), freedHere);
  DWORD deliveredOn = 0;
  CBackgroundJobs::Run<std::shared_ptr<int>>(
      &owner,
      [gate] {
        gate->workThread = GetCurrentThreadId();
        return std::make_shared<int>(2);
      },
      [&](std::shared_ptr<int>& result) {
        deliveredOn = GetCurrentThreadId();
        held.swap(result);
      });
  ASSERT_TRUE(PumpUntil([&] { return freedOn != 0; }));
  EXPECT_EQ(deliveredOn, GetCurrentThreadId());
  EXPECT_EQ(*held, 2);
  EXPECT_EQ(freedOn, gate->workThread) << "the old value went with the job";
  EXPECT_TRUE(PumpUntil(NoThreadAtWork));
}

TEST_F(BackgroundJobsTest, ACancelledOrDestroyedOwnerGetsNoResult) {
  for (const bool destroy : {false, true}) {
    auto owner = std::make_unique<CBackgroundJobs>();
    auto gate = std::make_shared<Gate>();
    bool delivered = false;
    CBackgroundJobs::Run<std::string>(owner.get(), Work(gate),
                                      [&](std::string&) { delivered = true; });
    if (destroy)
      owner.reset();
    else
      owner->CancelAll();
    gate->go = true;
    // The job runs to its end, without a result.
    EXPECT_TRUE(PumpUntilIdle(NoJobInFlight)) << destroy;
    EXPECT_FALSE(delivered) << destroy;
  }
}

// A reading on a new thread faults its malloc arena in afresh, so one thread is kept for the
// next job; a job that finds it busy never waits for it.
TEST_F(BackgroundJobsTest, TheKeptThreadTakesTheNextJobAndABusyOneGetsCompany) {
  CBackgroundJobs owner;
  const DWORD kept = RunToItsEnd(owner);
  EXPECT_EQ(RunToItsEnd(owner), kept);
  EXPECT_EQ(RunToItsEnd(owner), kept);

  const auto held = std::make_shared<Gate>();
  const auto beside = std::make_shared<Gate>();
  beside->go = true;
  bool besideDelivered = false;
  CBackgroundJobs::Run<std::string>(&owner, Work(held), [](std::string&) {});
  CBackgroundJobs::Run<std::string>(&owner, Work(beside),
                                    [&](std::string&) { besideDelivered = true; });
  ASSERT_TRUE(PumpUntil([&] { return besideDelivered && held->workThread != 0; }));
  EXPECT_EQ(held->workThread, kept);
  EXPECT_NE(beside->workThread, kept);
  // The job beside ends on its own thread once its result is delivered.
  ASSERT_TRUE(PumpUntil([] { return CBackgroundJobs::JobsInFlight() <= 1; }));
  EXPECT_EQ(CBackgroundJobs::JobsInFlight(), 1) << "the held job is still in flight";
  held->go = true;
  EXPECT_TRUE(PumpUntil(NoThreadAtWork));
  EXPECT_EQ(RunToItsEnd(owner), kept);
}

// Without a thread to be had (the kept one busy, none to start) the work and its result run at
// once, on the UI thread.
TEST_F(BackgroundJobsTest, WithoutAThreadTheJobRunsAtOnce) {
  CBackgroundJobs owner;
  const auto keepsTheKeptThread = std::make_shared<Gate>();
  CBackgroundJobs::Run<std::string>(&owner, Work(keepsTheKeptThread), [](std::string&) {});
  ASSERT_TRUE(PumpUntil([&] { return keepsTheKeptThread->workThread != 0; }));
  DWORD workedOn = 0;
  std::string delivered;
  NoNewThreads noThreads;
  CBackgroundJobs::Run<std::string>(
      &owner,
      [&] {
        workedOn = GetCurrentThreadId();
        return std::string("read");
      },
      [&](std::string result) { delivered = std::move(result); });
  noThreads.Lift();
  ASSERT_TRUE(noThreads.TookEffect());
  EXPECT_EQ(workedOn, GetCurrentThreadId());
  EXPECT_EQ(delivered, "read");
  EXPECT_EQ(CBackgroundJobs::JobsInFlight(), 1) << "only the job that keeps the kept thread";
  keepsTheKeptThread->go = true;
  EXPECT_TRUE(PumpUntil(NoThreadAtWork));
  EXPECT_TRUE(owner.GetSubscriptions().empty());
}

}  // namespace
