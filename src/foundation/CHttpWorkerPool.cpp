#include "CHttpWorkerPool.h"

#include <pthread.h>

#include <system_error>
#include <thread>

CHttpWorkerPool::CHttpWorkerPool(int workers, int perKey, const char* threadName)
    : m_maxWorkers(workers), m_maxPerKey(perKey), m_threadName(threadName) {}

bool CHttpWorkerPool::Submit(Job job) {
  std::lock_guard lock(m_mutex);
  if (m_workers < m_maxWorkers && MayStart(job)) {
    Start(job);
    try {
      // The thread gets a copy: when it cannot be started the job is still here to queue. It is
      // named before Submit returns, so that a thread listing never misses a worker.
      std::thread worker(&CHttpWorkerPool::Work, this, job);
      pthread_setname_np(worker.native_handle(), m_threadName);
      worker.detach();
      ++m_workers;
      return true;
    } catch (const std::system_error&) {
      Finish(job);
      // No thread to be had (the system's thread or memory limits): with no worker left to
      // take it later the job is refused.
      if (m_workers == 0) return false;
    }
  }
  const int id = job.id;
  m_queuedById[id] = m_queue.insert(m_queue.end(), std::move(job));
  return true;
}

void CHttpWorkerPool::Cancel(int id) {
  std::lock_guard lock(m_mutex);
  if (auto queued = m_queuedById.find(id); queued != m_queuedById.end()) {
    m_queue.erase(queued->second);
    m_queuedById.erase(queued);
  } else if (auto running = m_running.find(id); running != m_running.end()) {
    running->second = true;
  }
}

bool CHttpWorkerPool::Cancelled(int id) const {
  std::lock_guard lock(m_mutex);
  auto running = m_running.find(id);
  return running != m_running.end() && running->second;
}

bool CHttpWorkerPool::MayStart(const Job& job) const {
  auto running = m_runningPerKey.find(job.key);
  return running == m_runningPerKey.end() || running->second < m_maxPerKey;
}

void CHttpWorkerPool::Start(const Job& job) {
  ++m_runningPerKey[job.key];
  m_running[job.id] = false;
}

void CHttpWorkerPool::Finish(const Job& job) {
  m_running.erase(job.id);
  if (--m_runningPerKey[job.key] == 0) m_runningPerKey.erase(job.key);
}

bool CHttpWorkerPool::TakeNext(Job& job) {
  for (auto queued = m_queue.begin(); queued != m_queue.end(); ++queued) {
    if (!MayStart(*queued)) continue;
    job = std::move(*queued);
    m_queuedById.erase(job.id);
    m_queue.erase(queued);
    Start(job);
    return true;
  }
  return false;
}

// Worker thread, named so that it can be told apart in a debugger or a thread listing.
void CHttpWorkerPool::Work(Job job) {
  for (;;) {
    job.run();
    std::lock_guard lock(m_mutex);
    Finish(job);
    if (!TakeNext(job)) {
      --m_workers;
      return;
    }
  }
}
