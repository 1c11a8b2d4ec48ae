// The worker pool on its own: its bounds, its order, the priority of user jobs, the reports' lane
// of their own, cancelling, unique ids, refusal without a thread, and a destructor that waits for
// its workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CHttpWorkerPool.h"
#include "support/NoNewThreads.h"
#include "support/Reaper.h"
#include "support/ThreadCount.h"

namespace {

using Priority = CHttpWorkerPool::Priority;
using CancelFlag = CHttpWorkerPool::CancelFlag;
constexpr char kThreadName[] = "pool-test";

// Jobs that report when they start and run until the test lets them end (or they are
// cancelled); a bounded wait stands in for a hung test.
class Jobs {
 public:
  std::function<void(const CancelFlag&)> Blocking(const std::string& name) {
    return [this, name](const CancelFlag& cancel) {
      std::unique_lock lock(m_mutex);
      m_started.push_back(name);
      m_threadNames.insert(CurrentThreadName());
      ++m_running;
      m_changed.notify_all();
      // The flag wakes nobody: the job looks at it often, as a transfer does.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
      while (!m_released && !m_releasedNames.contains(name) && !cancel.IsSet() &&
             std::chrono::steady_clock::now() < giveUp)
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
      if (cancel.IsSet()) m_cancelled.push_back(name);
      --m_running;
      m_changed.notify_all();
    };
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  // Lets the one job of that name end.
  void Release(const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_releasedNames.insert(name);
    m_changed.notify_all();
  }
  // Waits (bounded) until the condition holds on the jobs' record.
  bool WaitUntil(const std::function<bool(const Jobs&)>& done) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kReaperMs),
                              [&] { return done(*this); });
  }
  std::vector<std::string> Started() {
    std::lock_guard lock(m_mutex);
    return m_started;
  }
  // The names of the threads the jobs ran on.
  std::set<std::string> ThreadNames() {
    std::lock_guard lock(m_mutex);
    return m_threadNames;
  }
  std::vector<std::string> Cancelled() {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
  }
  int Running() {
    std::lock_guard lock(m_mutex);
    return m_running;
  }
  // Lock held (inside WaitUntil).
  std::size_t StartedCount() const { return m_started.size(); }
  int RunningCount() const { return m_running; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_started;
  std::vector<std::string> m_cancelled;
  std::set<std::string> m_threadNames;
  std::set<std::string> m_releasedNames;
  int m_running = 0;
  bool m_released = false;
};

CHttpWorkerPool::Bounds Bounds(int workers, int perKey, int background, int backgroundPerKey,
                               int reports) {
  return {workers, perKey, background, backgroundPerKey, reports};
}

std::vector<std::pair<std::string, Priority>> Repeat(int count, const std::string& key,
                                                     Priority priority) {
  return std::vector<std::pair<std::string, Priority>>(count, {key, priority});
}

// Waits (bounded) until every worker has left the pool.
bool AwaitNoWorkers(const CHttpWorkerPool& pool) {
  const auto reaper = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  while (pool.WorkersRunning() != 0 && std::chrono::steady_clock::now() < reaper)
    std::this_thread::yield();
  return pool.WorkersRunning() == 0;
}

TEST(HttpWorkerPoolTest, KeepsEachBound) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Priority>> jobs;  // key and priority, in order
    int running;
  };
  const Case cases[] = {
      {"one key's user jobs: the per-key bound", Repeat(10, "a", Priority::User), 4},
      {"two keys' user jobs: the worker bound",
       {{"a", Priority::User},
        {"a", Priority::User},
        {"a", Priority::User},
        {"b", Priority::User},
        {"b", Priority::User},
        {"b", Priority::User},
        {"c", Priority::User},
        {"c", Priority::User}},
       6},
      {"one key's background jobs: their per-key bound", Repeat(10, "a", Priority::Background), 3},
      {"three keys' background jobs: their bound",
       {{"a", Priority::Background},
        {"a", Priority::Background},
        {"b", Priority::Background},
        {"b", Priority::Background},
        {"c", Priority::Background},
        {"c", Priority::Background}},
       4},
      {"the per-key bound counts both kinds",
       {{"a", Priority::Background},
        {"a", Priority::Background},
        {"a", Priority::Background},
        {"a", Priority::User},
        {"a", Priority::User}},
       4},
      {"the user's reports: one at a time", Repeat(5, "a", Priority::Report), 1},
      {"a report beside every other worker busy",
       {{"a", Priority::User},
        {"a", Priority::User},
        {"a", Priority::Background},
        {"b", Priority::Background},
        {"b", Priority::User},
        {"c", Priority::Background},
        {"c", Priority::User},
        {"c", Priority::Report},
        {"c", Priority::Report}},
       7},
      {"a report counts in no key's share",
       {{"a", Priority::User},
        {"a", Priority::User},
        {"a", Priority::User},
        {"a", Priority::User},
        {"a", Priority::Report},
        {"a", Priority::User}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Jobs jobs;
    {
      CHttpWorkerPool pool(Bounds(6, 4, 4, 3, 1), kThreadName);
      int id = 0;
      for (const auto& [key, priority] : c.jobs) {
        ASSERT_TRUE(pool.Submit({++id, key, priority, jobs.Blocking(std::to_string(id))}));
      }
      // The pool starts or queues each job within Submit, so its workers are known at once.
      EXPECT_EQ(pool.WorkersRunning(), c.running);
      ASSERT_TRUE(jobs.WaitUntil([&](const Jobs& j) { return j.RunningCount() == c.running; }));
      EXPECT_EQ(pool.WorkersRunning(), c.running);
      EXPECT_EQ(jobs.ThreadNames(), std::set<std::string>{kThreadName});
      jobs.Release();
      ASSERT_TRUE(jobs.WaitUntil([&](const Jobs& j) {
        return j.StartedCount() == c.jobs.size() && j.RunningCount() == 0;
      }));
    }
    EXPECT_EQ(jobs.Cancelled(), std::vector<std::string>{});
  }
}

// One worker: whatever waits starts in the order it came, users' jobs before the background's.
TEST(HttpWorkerPoolTest, StartsUsersJobsFirstEachKindInOrder) {
  Jobs jobs;
  CHttpWorkerPool pool(Bounds(1, 1, 1, 1, 1), kThreadName);
  ASSERT_TRUE(pool.Submit({1, "a", Priority::Background, jobs.Blocking("running")}));
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 1; }));
  const std::pair<const char*, Priority> queued[] = {{"picture 1", Priority::Background},
                                                     {"user 1", Priority::User},
                                                     {"picture 2", Priority::Background},
                                                     {"user 2", Priority::User},
                                                     {"user 3", Priority::User}};
  int id = 1;
  for (const auto& [name, priority] : queued)
    ASSERT_TRUE(pool.Submit({++id, "a", priority, jobs.Blocking(name)}));
  jobs.Release();
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 6; }));
  EXPECT_EQ(jobs.Started(), (std::vector<std::string>{"running", "user 1", "user 2", "user 3",
                                                      "picture 1", "picture 2"}));
}

// Reports start on their own lane, whatever holds the others, and one after another in the order
// they came; a user's job waits only for the user's and background lanes, never for a report.
TEST(HttpWorkerPoolTest, ReportsTakeALaneOfTheirOwnOneAtATimeInOrder) {
  Jobs jobs;
  CHttpWorkerPool pool(Bounds(1, 1, 1, 1, 1), kThreadName);
  ASSERT_TRUE(pool.Submit({1, "a", Priority::User, jobs.Blocking("user 1")}));
  ASSERT_TRUE(pool.Submit({2, "a", Priority::Report, jobs.Blocking("report 1")}));
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.RunningCount() == 2; }));
  const std::pair<const char*, Priority> queued[] = {{"picture", Priority::Background},
                                                     {"report 2", Priority::Report},
                                                     {"report 3", Priority::Report},
                                                     {"user 2", Priority::User}};
  int id = 2;
  for (const auto& [name, priority] : queued)
    ASSERT_TRUE(pool.Submit({++id, "a", priority, jobs.Blocking(name)}));
  EXPECT_EQ(pool.Queued(), 4);

  jobs.Release("report 1");
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 3; }));
  EXPECT_EQ(jobs.Started().back(), "report 2");
  jobs.Release("user 1");
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 4; }));
  EXPECT_EQ(jobs.Started().back(), "user 2") << "while report 2 still runs";
  EXPECT_EQ(jobs.Running(), 2);
  jobs.Release("report 2");
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 5; }));
  EXPECT_EQ(jobs.Started().back(), "report 3");
  jobs.Release();
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 6; }));
  EXPECT_EQ(jobs.Started().back(), "picture");
}

TEST(HttpWorkerPoolTest, CancellingDropsAQueuedJobAndFlagsARunningOne) {
  Jobs jobs;
  CHttpWorkerPool pool(Bounds(1, 1, 1, 1, 1), kThreadName);
  ASSERT_TRUE(pool.Submit({1, "a", Priority::User, jobs.Blocking("running")}));
  ASSERT_TRUE(pool.Submit({2, "a", Priority::User, jobs.Blocking("queued")}));
  ASSERT_TRUE(pool.Submit({3, "a", Priority::User, jobs.Blocking("last")}));
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 1; }));
  pool.Cancel({2, 1});
  // The running job sees its flag and ends; the next to start is the one after the dropped.
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 2; }));
  EXPECT_EQ(jobs.Started(), (std::vector<std::string>{"running", "last"}));
  EXPECT_EQ(jobs.Cancelled(), std::vector<std::string>{"running"});
  jobs.Release();
}

// An id names one job while it is queued or running: a second Submit is refused and the first
// job stays as it was; once it has ended the id may be used again.
TEST(HttpWorkerPoolTest, RefusesASecondJobOfALiveId) {
  Jobs jobs;
  CHttpWorkerPool pool(Bounds(1, 1, 1, 1, 1), kThreadName);
  ASSERT_TRUE(pool.Submit({1, "a", Priority::User, jobs.Blocking("running")}));
  ASSERT_TRUE(pool.Submit({2, "a", Priority::User, jobs.Blocking("queued")}));
  EXPECT_FALSE(pool.Submit({1, "a", Priority::User, jobs.Blocking("running again")}));
  EXPECT_FALSE(pool.Submit({2, "b", Priority::User, jobs.Blocking("queued again")}));
  jobs.Release();
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 2; }));
  ASSERT_TRUE(AwaitNoWorkers(pool));
  EXPECT_TRUE(pool.Submit({1, "a", Priority::User, jobs.Blocking("the id again")}));
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 3; }));
  EXPECT_EQ(jobs.Started(), (std::vector<std::string>{"running", "queued", "the id again"}));
}

// With no worker running and none to be had the job is refused; with one running it waits for
// that one.
TEST(HttpWorkerPoolTest, RefusesAJobOnlyWhenNoWorkerCanTakeIt) {
  Jobs jobs;
  CHttpWorkerPool pool(Bounds(2, 2, 2, 2, 1), kThreadName);
  NoNewThreads noThreads;
  const bool alone = pool.Submit({1, "a", Priority::User, jobs.Blocking("refused")});
  noThreads.Lift();
  ASSERT_TRUE(noThreads.TookEffect());
  EXPECT_FALSE(alone);

  ASSERT_TRUE(pool.Submit({2, "a", Priority::User, jobs.Blocking("running")}));
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 1; }));
  NoNewThreads again;
  const bool behind = pool.Submit({3, "a", Priority::User, jobs.Blocking("behind")});
  again.Lift();
  ASSERT_TRUE(again.TookEffect());
  EXPECT_TRUE(behind);
  jobs.Release();
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.StartedCount() == 2; }));
  EXPECT_EQ(jobs.Started(), (std::vector<std::string>{"running", "behind"}));
}

// The destructor drops what waits, cancels what runs and returns only once every worker has
// ended, so a pool may be an ordinary object.
TEST(HttpWorkerPoolTest, DestructionWaitsForItsWorkers) {
  Jobs jobs;
  auto pool = std::make_unique<CHttpWorkerPool>(Bounds(2, 2, 2, 2, 1), kThreadName);
  ASSERT_TRUE(pool->Submit({1, "a", Priority::User, jobs.Blocking("one")}));
  ASSERT_TRUE(pool->Submit({2, "a", Priority::User, jobs.Blocking("two")}));
  ASSERT_TRUE(pool->Submit({3, "a", Priority::User, jobs.Blocking("never")}));
  ASSERT_TRUE(jobs.WaitUntil([](const Jobs& j) { return j.RunningCount() == 2; }));
  pool.reset();
  EXPECT_EQ(jobs.Running(), 0);
  std::vector<std::string> started = jobs.Started();
  std::ranges::sort(started);
  EXPECT_EQ(started, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(jobs.Cancelled().size(), 2u);
}

// A step run under the flag and a Set never overlap: a Set that comes during the step waits for
// it, and once Set has returned no step runs. A download's rename relies on it.
TEST(HttpWorkerPoolTest, ASetFlagWaitsForTheStepItRaces) {
  CancelFlag flag;
  std::mutex mutex;
  std::condition_variable changed;
  bool inStep = false, stepMayEnd = false, stepEnded = false;
  std::thread worker([&] {
    EXPECT_TRUE(flag.RunUnlessSet([&] {
      std::unique_lock lock(mutex);
      inStep = true;
      changed.notify_all();
      changed.wait(lock, [&] { return stepMayEnd; });
      stepEnded = true;
    }));
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inStep; });
  }
  std::atomic<bool> setting{false};
  std::thread setter([&] {
    setting = true;
    flag.Set();
  });
  while (!setting) std::this_thread::yield();
  EXPECT_FALSE(flag.IsSet()) << "Set went ahead of the running step";
  {
    std::lock_guard lock(mutex);
    stepMayEnd = true;
  }
  changed.notify_all();
  setter.join();
  EXPECT_TRUE(stepEnded);
  EXPECT_TRUE(flag.IsSet());
  bool ran = false;
  EXPECT_FALSE(flag.RunUnlessSet([&] { ran = true; }));
  EXPECT_FALSE(ran);
  worker.join();
}

}  // namespace
