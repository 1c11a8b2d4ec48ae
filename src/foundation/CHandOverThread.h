#pragma once
// The one thread that hands the HTTP client's results to the UI thread, in the order they were
// given to it. Each hand-over blocks until the UI thread has run the callback; doing that here
// rather than on the worker means no transfer ever waits for a busy UI thread. The thread starts
// when there is a hand-over and ends when none is left.

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>

class CHandOverThread {
 public:
  struct HandOver {
    // Unique among the queued hand-overs and the running one.
    int id;
    std::function<void()> run;
  };

  explicit CHandOverThread(const char* threadName) : m_threadName(threadName) {}
  CHandOverThread(const CHandOverThread&) = delete;
  CHandOverThread& operator=(const CHandOverThread&) = delete;
  // Drops the queued hand-overs and returns once the running one has ended.
  ~CHandOverThread();

  // False (dropped) when the id is queued or running already, or when the thread is not running
  // and could not be started.
  bool Submit(HandOver handOver);
  // A queued hand-over is dropped; a running one runs to its end.
  void Cancel(int id);

 private:
  bool Live(int id) const;
  void Run(HandOver handOver);

  const char* const m_threadName;
  mutable std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_running = false;
  bool m_closing = false;
  int m_runningId = 0;
  std::list<HandOver> m_queue;
};
