// The hand-over thread: one thread of its own name, first in first out, queued hand-overs that
// can be dropped, ids that name one hand-over, and a destructor that waits for the running one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/CHandOverThread.h"
#include "support/ThreadCount.h"

namespace {

constexpr char kThreadName[] = "handover-test";

TEST(HandOverThreadTest, RunsItsHandOversOneAtATimeInOrderOnOneThread) {
  std::mutex mutex;
  std::condition_variable changed;
  bool firstMayEnd = false;
  std::vector<int> ran;
  std::size_t threadsSeen = 0;
  auto handOvers = std::make_unique<CHandOverThread>(kThreadName);
  ASSERT_TRUE(handOvers->Submit({1, [&] {
                                   std::unique_lock lock(mutex);
                                   threadsSeen = CountThreads(kThreadName);
                                   changed.wait(lock, [&] { return firstMayEnd; });
                                   ran.push_back(1);
                                 }}));
  for (int id = 2; id <= 6; ++id) {
    ASSERT_TRUE(handOvers->Submit({id, [&, id] {
                                     std::lock_guard lock(mutex);
                                     ran.push_back(id);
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
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return ran.size() == 5; }));
  }
  handOvers.reset();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(threadsSeen, 1u);
}

// The destructor drops what is queued and returns once the running hand-over has ended.
TEST(HandOverThreadTest, DestructionWaitsForTheRunningHandOver) {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false, ended = false;
  auto handOvers = std::make_unique<CHandOverThread>(kThreadName);
  ASSERT_TRUE(handOvers->Submit({1, [&] {
                                   {
                                     std::lock_guard lock(mutex);
                                     started = true;
                                   }
                                   changed.notify_all();
                                   std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                   ended = true;
                                 }}));
  ASSERT_TRUE(handOvers->Submit({2, [] { ADD_FAILURE() << "a dropped hand-over ran"; }}));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return started; }));
  }
  handOvers.reset();
  EXPECT_TRUE(ended);
}

}  // namespace
