#pragma once
// The few worker threads that run the HTTP client's transfers. However many requests the pages
// make, at most a fixed number run at once (fewer still to one host) and the rest wait in the
// order they came, so threads and descriptors stay bounded. Workers start when there is work and
// end when none is left that they may take. The pool lives as long as the process and is never
// freed: a worker may still be running while the process ends.
//
// The lock is held only to pick, queue or drop jobs, never while a job runs, so a job that
// waits for the UI thread (its blocking hand-over) never makes the UI thread wait in turn.

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

class CHttpWorkerPool {
 public:
  struct Job {
    int id;
    // Jobs with the same key share the per-key limit (the host and port of a request).
    std::string key;
    std::function<void()> run;
  };

  CHttpWorkerPool(int workers, int perKey, const char* threadName);
  CHttpWorkerPool(const CHttpWorkerPool&) = delete;
  CHttpWorkerPool& operator=(const CHttpWorkerPool&) = delete;

  // Starts the job at once when the limits allow, else queues it behind the others. False (the
  // job dropped) only when no worker runs and none could be started.
  bool Submit(Job job);
  // A queued job is dropped without ever running; a running one is only marked (see Cancelled).
  void Cancel(int id);
  // Worker: whether the running job with this id was cancelled meanwhile.
  bool Cancelled(int id) const;

 private:
  bool MayStart(const Job& job) const;
  // Lock held: counts the job as running, and no longer.
  void Start(const Job& job);
  void Finish(const Job& job);
  // Lock held: takes the first queued job that may start, if any.
  bool TakeNext(Job& job);
  void Work(Job job);

  const int m_maxWorkers;
  const int m_maxPerKey;
  const char* const m_threadName;

  mutable std::mutex m_mutex;
  int m_workers = 0;
  std::unordered_map<std::string, int> m_runningPerKey;
  // Running jobs' ids and whether each was cancelled.
  std::unordered_map<int, bool> m_running;
  std::list<Job> m_queue;
  std::unordered_map<int, std::list<Job>::iterator> m_queuedById;
};
