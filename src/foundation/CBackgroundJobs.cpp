#include "CBackgroundJobs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "win32/Threads.h"

namespace {

std::atomic<int> g_jobsInFlight{0};

// One job thread kept for the whole run, started with the first job: a new thread starts on a
// malloc arena of its own, whose pages a large reading faults in afresh (a 10,000-goods list
// read a third slower on a new thread than on a thread that had read one before). A job never
// waits for another: one that finds the kept thread busy gets a thread of its own, which ends
// with it.
class JobThreads {
 public:
  // False when the job needs a thread and none could be started; the job is left with the caller.
  bool Submit(std::function<void()>& job) {
    std::unique_lock lock(m_mutex);
    ++m_atWork;
    if (m_keptIdle) {
      m_queued = std::move(job);
      m_keptIdle = false;
      m_wake.notify_one();
      return true;
    }
    if (!m_keptStarted) {
      m_keptStarted = StartKept(job);
      if (!m_keptStarted) --m_atWork;
      return m_keptStarted;
    }
    lock.unlock();
    std::function<void()> alone = [this, job] {
      job();
      std::lock_guard done(m_mutex);
      --m_atWork;
    };
    if (StartDetachedThread(alone, kBackgroundThreadName)) return true;
    lock.lock();
    --m_atWork;
    return false;
  }

  int AtWork() {
    std::lock_guard lock(m_mutex);
    return m_atWork;
  }

 private:
  // Under the lock. The kept thread runs this job first, then each one queued for it.
  bool StartKept(std::function<void()>& job) {
    std::function<void()> run = [this, job]() mutable { RunKept(std::move(job)); };
    if (!StartDetachedThread(run, kBackgroundThreadName)) return false;
    job = nullptr;
    return true;
  }

  [[noreturn]] void RunKept(std::function<void()> job) {
    for (;;) {
      job();
      job = nullptr;
      std::unique_lock lock(m_mutex);
      --m_atWork;
      m_keptIdle = true;
      m_wake.wait(lock, [this] { return static_cast<bool>(m_queued); });
      job = std::move(m_queued);
      m_queued = nullptr;
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_keptStarted = false;
  bool m_keptIdle = false;
  std::function<void()> m_queued;
  int m_atWork = 0;
};

// Never destroyed: the kept thread waits on it as the process ends.
JobThreads& Threads() {
  static JobThreads* threads = new JobThreads;
  return *threads;
}

}  // namespace

CBackgroundJobs::~CBackgroundJobs() { CancelAll(); }

int CBackgroundJobs::JobsInFlight() { return g_jobsInFlight.load(); }

int CBackgroundJobs::ThreadsAtWork() { return Threads().AtWork(); }

void CBackgroundJobs::Start(CBackgroundJobs* owner, std::function<void()> work,
                            std::function<void()> deliver, std::function<void()> release) {
  const int jobId = CObserverManage::GetInstance()->NewEventId();
  const int observer =
      owner->Register(jobId, [owner, jobId, deliver](int observerId, ObserverWord, ObserverWord,
                                                     ObserverWord, ObserverWord) {
        owner->Unregister(jobId, observerId);
        deliver();
        return true;
      });
  ++g_jobsInFlight;
  const auto steps = std::make_shared<std::pair<std::function<void()>, std::function<void()>>>(
      std::move(work), std::move(release));
  std::function<void()> job = [jobId, steps] {
    steps->first();
    // Blocks until the UI thread has delivered the result, or drops it.
    CObserverManage::Notify(ObserverEvent{static_cast<ObserverWord>(jobId), 0, 0, 0, 0});
    --g_jobsInFlight;
    steps->second();
    steps->first = nullptr;
  };
  if (!Threads().Submit(job)) {
    --g_jobsInFlight;
    owner->Unregister(jobId, observer);
    steps->first();
    deliver();
    steps->second();
    steps->first = nullptr;
  }
}
