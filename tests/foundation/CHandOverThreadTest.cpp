// The hand-over thread: one thread of its own name, first in first out, queued hand-overs that
// can be dropped, ids that name one hand-over, and a destructor that waits for the running one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CHandOverThread.h"
#include "support/Reaper.h"
#include "support/ThreadCount.h"
#include "win32/Threads.h"

namespace {

constexpr char kThreadName[] = "handover-test";

TEST(HandOverThreadTest, RunsItsHandOversOneAtATimeInOrderOnOneThread) {
  std::mutex mutex;
  std::condition_variable changed;
  bool firstMayEnd = false;
  std::vector<int> ran;
  std::set<DWORD> threads;
  std::set<std::string> names;
  const auto record = [&](int id) {
    ran.push_back(id);
    threads.insert(GetCurrentThreadId());
    names.insert(CurrentThreadName());
  };
  auto handOvers = std::make_unique<CHandOverThread>(kThreadName);
  ASSERT_TRUE(handOvers->Submit({1, [&] {
                                   std::unique_lock lock(mutex);
                                   changed.wait(lock, [&] { return firstMayEnd; });
                                   record(1);
                                 }}));
  for (int id = 2; id <= 6; ++id) {
    ASSERT_TRUE(handOvers->Submit({id, [&, id] {
                                     std::lock_guard lock(mutex);
                                     record(id);
                                     changed.notify_all();
                                   }}));
  }
  EXPECT_FALSE(handOvers->Submit({1, [] { ADD_FAILURE() << "a running id ran twice"; }}));
  EXPECT_FALSE(handOvers->Submit({4, [] { ADD_FAILURE() << "a queued id ran twice"; }}));
  handOvers->Cancel(3);
  {
    std::lock_guard lock(mutex);
    firstMayEnd = true;
  }
  changed.notify_all();
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kReaperMs),
                                 [&] { return ran.size() == 5; }));
  }
  handOvers.reset();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.contains(GetCurrentThreadId()));
  EXPECT_EQ(names, std::set<std::string>{kThreadName});
}

// The destructor drops what is queued and returns once the running hand-over has ended: the
// running one goes on until the destruction has begun, which a destructor that did not wait
// would have ended long before.
TEST(HandOverThreadTest, DestructionWaitsForTheRunningHandOver) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  std::atomic<bool> destroying{false}, ended{false};
  auto handOvers = std::make_unique<CHandOverThread>(kThreadName);
  ASSERT_TRUE(handOvers->Submit({1, [&] {
                                   {
                                     std::lock_guard lock(mutex);
                                     started = true;
                                   }
                                   changed.notify_all();
                                   while (!destroying) std::this_thread::yield();
                                   for (int i = 0; i < 1000; ++i) std::this_thread::yield();
                                   ended = true;
                                 }}));
  ASSERT_TRUE(handOvers->Submit({2, [] { ADD_FAILURE() << "a dropped hand-over ran"; }}));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::milliseconds(kReaperMs), [&] { return started; }));
  }
  destroying = true;
  handOvers.reset();
  EXPECT_TRUE(ended);
}

}  // namespace
