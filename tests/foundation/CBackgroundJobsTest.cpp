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

TEST_F(BackgroundJobsTest, TheWorkRunsOffTheUiThreadAndItsResultComesBackOnIt) {
  CBackgroundJobs owner;
  auto gate = std::make_shared<Gate>();
  std::string delivered;
  DWORD deliveredOn = 0;
  CBackgroundJobs::Run<std::string>(&owner, Work(gate), [&](std::string result) {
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

TEST_F(BackgroundJobsTest, ACancelledOrDestroyedOwnerGetsNoResult) {
  for (const bool destroy : {false, true}) {
    auto owner = std::make_unique<CBackgroundJobs>();
    auto gate = std::make_shared<Gate>();
    bool delivered = false;
    CBackgroundJobs::Run<std::string>(owner.get(), Work(gate),
                                      [&](std::string) { delivered = true; });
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

// Without a thread to be had the work and its result run at once, on the UI thread.
TEST_F(BackgroundJobsTest, WithoutAThreadTheJobRunsAtOnce) {
  CBackgroundJobs owner;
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
  EXPECT_EQ(CBackgroundJobs::JobsInFlight(), 0);
  EXPECT_TRUE(owner.GetSubscriptions().empty());
}

}  // namespace
