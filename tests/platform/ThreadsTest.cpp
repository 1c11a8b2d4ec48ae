// Starting a thread: it carries its name before its body runs, and a start that fails leaves the
// work with the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/NoNewThreads.h"
#include "support/Reaper.h"
#include "support/ThreadCount.h"
#include "win32/Threads.h"

namespace {

// The name the body saw itself under, and the thread it ran on.
class ThreadSeen {
 public:
  std::function<void()> Body() {
    // Records the thread's name and id under the lock and wakes Await. It captures this, so the
    // ThreadSeen must outlive the thread.
    return [this] {
      const std::string name = CurrentThreadName();
      std::lock_guard lock(m_mutex);
      m_name = name;
      m_thread = GetCurrentThreadId();
      m_changed.notify_all();
    };
  }
  // Bounded only to fail a hung test.
  bool Await() {
    std::unique_lock lock(m_mutex);
    // An id of 0 means nothing has run yet; the call returns false if none is recorded within
    // kReaperMs.
    return m_changed.wait_for(lock, std::chrono::milliseconds(kReaperMs),
                              [this] { return m_thread != 0; });
  }
  std::string Name() {
    std::lock_guard lock(m_mutex);
    return m_name;
  }
  DWORD Thread() {
    std::lock_guard lock(m_mutex);
    return m_thread;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_name;
  DWORD m_thread = 0;
};

TEST(ThreadsTest, IdsDifferPerThreadAndCountersAreAtomic) {
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, GetCurrentThreadId());
  EXPECT_NE(GetCurrentThreadId(), 0u);

  // Four threads add 10000 each to a start of 1, giving 40001 only if no increment is lost. The
  // decrement returns the new value.
  volatile LONG counter = 1;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40001);
  EXPECT_EQ(InterlockedDecrement(&counter), 40000);
}

TEST(ThreadsTest, AStartedThreadHasItsNameBeforeItsBodyRuns) {
  const struct {
    const char* name;
    const char* seen;
  } cases[] = {
      {"threads-test", "threads-test"},
      {"a-name-longer-than-the-kernel-keeps", "a-name-longer-t"},
  };
  for (const auto& c : cases) {
    ThreadSeen seen;
    std::function<void()> body = seen.Body();
    ASSERT_TRUE(StartDetachedThread(body, c.name)) << c.name;
    ASSERT_TRUE(seen.Await()) << c.name;
    EXPECT_EQ(seen.Name(), c.seen);
    EXPECT_NE(seen.Thread(), GetCurrentThreadId());
  }
}

TEST(ThreadsTest, AStartThatFailsLeavesTheWorkWithTheCaller) {
  ThreadSeen seen;
  std::function<void()> body = seen.Body();
  NoNewThreads noThreads;
  const bool started = StartDetachedThread(body, "threads-test");
  // Lifted before any assertion, so a failing assertion can't return with it still in place.
  noThreads.Lift();
  ASSERT_TRUE(noThreads.TookEffect());
  EXPECT_FALSE(started);
  // A failed start must leave body intact, and running it here records the caller's own thread id.
  ASSERT_TRUE(body);
  body();
  EXPECT_EQ(seen.Thread(), GetCurrentThreadId());
}

}  // namespace
