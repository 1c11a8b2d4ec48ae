#pragma once
// The few worker threads that run the HTTP client's transfers. However many requests the pages
// make, at most a fixed number run at once (fewer still to one host) and the rest wait, so
// threads and descriptors stay bounded. Jobs are of three priorities. What the user asked for is
// taken first; background jobs (pictures, most reports) may hold only part of the workers and
// part of each host's share, so a user's job never waits behind them. The user's own reports
// (whose replies the user waits on, yet which a slow server may hold) run on lanes of their own
// beside those workers, at most a fixed few at once, so they never wait behind the background
// and a user's job never waits behind them. Within a priority jobs start in the order they came,
// as far as their host has room. Workers start when there is work and end when none is left
// that they may take.
//
// The lock is held only to pick, queue or drop jobs, never while a job runs, so a job that
// waits for the UI thread never makes the UI thread wait in turn.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CHttpWorkerPool {
 public:
  // In the order a freed worker looks at their queues.
  enum class Priority { User, Report, Background };

  struct Bounds {
    // Running user and background jobs, in all and with the same key (the host and port of a
    // request).
    int workers;
    int perKey;
    // Running background jobs, in all and of one key; each below the bound above it.
    int background;
    int backgroundPerKey;
    // Running report jobs, in all, counted in none of the bounds above; one keeps them in order.
    int reports;
  };

  // Shared by the pool and a running job, which reads it without the pool's lock.
  class CancelFlag {
   public:
    bool IsSet() const { return m_set.load(std::memory_order_acquire); }
    // Runs step unless the flag is set, and says whether it ran; a Set meanwhile waits for the
    // step to end, so that once Set has returned no step runs any more.
    bool RunUnlessSet(const std::function<void()>& step) const;
    void Set();

   private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_set{false};
  };

  struct Job {
    // Unique among the pool's queued and running jobs.
    int id;
    std::string key;
    Priority priority;
    std::function<void(const CancelFlag&)> run;
  };

  CHttpWorkerPool(Bounds bounds, const char* threadName);
  CHttpWorkerPool(const CHttpWorkerPool&) = delete;
  CHttpWorkerPool& operator=(const CHttpWorkerPool&) = delete;
  // Drops the queued jobs, cancels the running ones and returns once every worker has ended.
  ~CHttpWorkerPool();

  // Starts the job at once when the bounds allow, else queues it. False (the job dropped) when
  // its id is queued or running already, when no worker runs and none could be started, or
  // while the pool is being destroyed.
  bool Submit(Job job);
  // Queued jobs are dropped without ever running; running ones see their flags set. All at once,
  // so that a worker freed by one of them never takes another of them meanwhile.
  void Cancel(const std::vector<int>& ids);
  // Workers started and not yet ended: one ends once no job is left that it may take.
  int WorkersRunning() const;
  // Jobs waiting for the bounds to let them start.
  int Queued() const;

 private:
  static constexpr std::size_t kPriorities = 3;

  struct Running {
    std::string key;
    Priority priority;
    std::shared_ptr<CancelFlag> cancel;
  };

  // Lock held throughout.
  // The bounds that hold for every job of the priority, whatever its key.
  bool PriorityMayStart(Priority priority) const;
  bool MayStart(const Job& job) const;
  std::shared_ptr<CancelFlag> Start(const Job& job);
  void Finish(int id);
  bool TakeNext(Job& job, std::shared_ptr<CancelFlag>& cancel);

  void Work(Job job, std::shared_ptr<CancelFlag> cancel);

  const Bounds m_bounds;
  const char* const m_threadName;

  mutable std::mutex m_mutex;
  std::condition_variable m_workerEnded;
  int m_workers = 0;
  bool m_closing = false;
  // User and background jobs only.
  std::unordered_map<std::string, int> m_runningPerKey;
  std::unordered_map<std::string, int> m_backgroundPerKey;
  // Running jobs by priority.
  int m_runningOf[kPriorities] = {};
  std::unordered_map<int, Running> m_running;
  // One queue a priority, in the priority's order.
  std::list<Job> m_queues[kPriorities];
  std::unordered_map<int, std::list<Job>::iterator> m_queuedById;
};
