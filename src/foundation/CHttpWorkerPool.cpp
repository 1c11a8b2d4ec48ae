/*
 * Keeps queues of jobs by priority and counts of running jobs by priority and by key, all under
 * m_mutex, and starts detached workers that run a job with the lock released, then under the lock
 * Finish it and TakeNext another. Start and Finish mirror each other, so every count raised on
 * start is lowered on finish. Each job gets a shared CancelFlag that Cancel and the destructor set
 * while the worker reads it.
 */
#include "CHttpWorkerPool.h"

#include "win32/Threads.h"

namespace {

std::size_t IndexOf(CHttpWorkerPool::Priority priority) {
  return static_cast<std::size_t>(priority);
}

// Lock held: counts up or down, forgetting keys that reach zero.
void Count(std::unordered_map<std::string, int>& counts, const std::string& key, int step) {
  // counts[key] inserts the key at 0 when absent; a count of 1 stepped by -1 reaches 0 and the key
  // is erased, so the map holds only nonzero counts.
  if ((counts[key] += step) == 0) counts.erase(key);
}

}  // namespace

bool CHttpWorkerPool::CancelFlag::RunUnlessSet(const std::function<void()>& step) const {
  std::lock_guard lock(m_mutex);
  if (IsSet()) return false;
  // The flag's mutex stays held while step runs, which is what makes a concurrent Set wait for it.
  step();
  return true;
}

void CHttpWorkerPool::CancelFlag::Set() {
  std::lock_guard lock(m_mutex);
  m_set.store(true, std::memory_order_release);
}

CHttpWorkerPool::CHttpWorkerPool(Bounds bounds, const char* threadName)
    : m_bounds(bounds), m_threadName(threadName) {}

CHttpWorkerPool::~CHttpWorkerPool() {
  std::unique_lock lock(m_mutex);
  m_closing = true;
  m_queuedById.clear();
  for (std::list<Job>& queue : m_queues) queue.clear();
  for (auto& [id, running] : m_running) running.cancel->Set();
  // The queues were emptied first, so each worker, after its current job, finds nothing to take
  // and ends.
  m_workerEnded.wait(lock, [this] { return m_workers == 0; });
}

bool CHttpWorkerPool::Submit(Job job) {
  std::lock_guard lock(m_mutex);
  if (m_closing || m_running.contains(job.id) || m_queuedById.contains(job.id)) return false;
  if (MayStart(job)) {
    std::shared_ptr<CancelFlag> cancel = Start(job);
    // Moved on into Work, so that the thread keeps nothing of this job once it has ended.
    std::function<void()> work = [this, job, cancel]() mutable {
      Work(std::move(job), std::move(cancel));
    };
    // The lambda holds its own copy of job, so job is still whole here when the thread cannot be
    // started and the job is queued instead.
    if (StartDetachedThread(work, m_threadName)) {
      ++m_workers;
      return true;
    }
    Finish(job.id);
    // With no worker left to take it later the job is refused.
    if (m_workers == 0) return false;
  }
  const int id = job.id;
  std::list<Job>& queue = m_queues[IndexOf(job.priority)];
  // List iterators stay valid across other inserts and erases, so the stored iterator lets Cancel
  // erase the job directly.
  m_queuedById[id] = queue.insert(queue.end(), std::move(job));
  return true;
}

void CHttpWorkerPool::Cancel(const std::vector<int>& ids) {
  std::lock_guard lock(m_mutex);
  for (const int id : ids) {
    if (auto queued = m_queuedById.find(id); queued != m_queuedById.end()) {
      m_queues[IndexOf(queued->second->priority)].erase(queued->second);
      m_queuedById.erase(queued);
    } else if (auto running = m_running.find(id); running != m_running.end()) {
      running->second.cancel->Set();
    }
  }
}

int CHttpWorkerPool::WorkersRunning() const {
  std::lock_guard lock(m_mutex);
  return m_workers;
}

int CHttpWorkerPool::Queued() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_queuedById.size());
}

bool CHttpWorkerPool::PriorityMayStart(Priority priority) const {
  // User and background jobs share the workers bound; reports are counted apart. With workers 4
  // and background 2, three user and one background running make shared 4, so neither a user nor a
  // background job may start, while a report may if fewer than reports run.
  const int shared =
      m_runningOf[IndexOf(Priority::User)] + m_runningOf[IndexOf(Priority::Background)];
  switch (priority) {
    case Priority::User:
      return shared < m_bounds.workers;
    case Priority::Report:
      return m_runningOf[IndexOf(Priority::Report)] < m_bounds.reports;
    case Priority::Background:
      return shared < m_bounds.workers &&
             m_runningOf[IndexOf(Priority::Background)] < m_bounds.background;
  }
  return false;
}

bool CHttpWorkerPool::MayStart(const Job& job) const {
  const auto count = [](const std::unordered_map<std::string, int>& counts,
                        const std::string& key) {
    auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
  };
  if (!PriorityMayStart(job.priority)) return false;
  if (job.priority == Priority::Report) return true;
  // Reports skip the per-key bounds. With perKey 2 and backgroundPerKey 1, a host with one
  // background job running takes no second background job, yet still takes a user job.
  return count(m_runningPerKey, job.key) < m_bounds.perKey &&
         (job.priority == Priority::User ||
          count(m_backgroundPerKey, job.key) < m_bounds.backgroundPerKey);
}

std::shared_ptr<CHttpWorkerPool::CancelFlag> CHttpWorkerPool::Start(const Job& job) {
  auto cancel = std::make_shared<CancelFlag>();
  m_running.emplace(job.id, Running{job.key, job.priority, cancel});
  ++m_runningOf[IndexOf(job.priority)];
  if (job.priority != Priority::Report) Count(m_runningPerKey, job.key, 1);
  if (job.priority == Priority::Background) Count(m_backgroundPerKey, job.key, 1);
  return cancel;
}

// The id must be running: the found entry is used without a check.
void CHttpWorkerPool::Finish(int id) {
  auto running = m_running.find(id);
  const Priority priority = running->second.priority;
  --m_runningOf[IndexOf(priority)];
  if (priority != Priority::Report) Count(m_runningPerKey, running->second.key, -1);
  if (priority == Priority::Background) Count(m_backgroundPerKey, running->second.key, -1);
  m_running.erase(running);
}

bool CHttpWorkerPool::TakeNext(Job& job, std::shared_ptr<CancelFlag>& cancel) {
  for (std::size_t index = 0; index < kPriorities; ++index) {
    // A priority whose bounds are full is passed over whole, however long its queue.
    if (!PriorityMayStart(static_cast<Priority>(index))) continue;
    std::list<Job>& queue = m_queues[index];
    // The first job in the queue whose key has room is taken, so a later job to another host may
    // start before an earlier one waiting for its host.
    for (auto queued = queue.begin(); queued != queue.end(); ++queued) {
      if (!MayStart(*queued)) continue;
      job = std::move(*queued);
      m_queuedById.erase(job.id);
      queue.erase(queued);
      cancel = Start(job);
      return true;
    }
  }
  return false;
}

void CHttpWorkerPool::Work(Job job, std::shared_ptr<CancelFlag> cancel) {
  for (;;) {
    job.run(*cancel);
    // The guard lives for one pass of the loop, so the next job.run starts after it is released.
    std::lock_guard lock(m_mutex);
    Finish(job.id);
    if (!TakeNext(job, cancel)) {
      // Notified under the lock: once the destructor sees no worker, none touches the pool.
      if (--m_workers == 0) m_workerEnded.notify_all();
      return;
    }
  }
}
