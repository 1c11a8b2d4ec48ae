/*
 * Runs hand-overs one at a time, in submission order, on a detached thread started on demand.
 * Submit either starts the thread or appends to m_queue, and Run takes the queue's front until it
 * is empty, then clears m_running and ends. One mutex guards the queue, the flags and the running
 * id.
 */
#include "CHandOverThread.h"

#include <algorithm>

#include "win32/Threads.h"

CHandOverThread::~CHandOverThread() {
  std::unique_lock lock(m_mutex);
  m_closing = true;
  m_queue.clear();
  m_ended.wait(lock, [this] { return !m_running; });
}

bool CHandOverThread::Submit(HandOver handOver) {
  std::lock_guard lock(m_mutex);
  if (m_closing || Live(handOver.id)) return false;
  if (m_running) {
    m_queue.push_back(std::move(handOver));
    return true;
  }
  // m_running is set only once the start has succeeded, so after a failed start Live ignores this
  // id.
  m_runningId = handOver.id;
  std::function<void()> run = [this, handOver]() mutable { Run(std::move(handOver)); };
  if (!StartDetachedThread(run, m_threadName)) return false;
  m_running = true;
  return true;
}

void CHandOverThread::Cancel(int id) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_queue, [id](const HandOver& queued) { return queued.id == id; });
}

bool CHandOverThread::Live(int id) const {
  return (m_running && m_runningId == id) ||
         std::ranges::any_of(m_queue, [id](const HandOver& queued) { return queued.id == id; });
}

void CHandOverThread::Run(HandOver handOver) {
  for (;;) {
    // Runs outside the lock, so Submit and Cancel go on while it blocks.
    handOver.run();
    std::lock_guard lock(m_mutex);
    if (m_queue.empty()) {
      // Notified under the lock: once the destructor sees the thread ended, nothing here runs.
      m_running = false;
      m_ended.notify_all();
      return;
    }
    handOver = std::move(m_queue.front());
    m_queue.pop_front();
    m_runningId = handOver.id;
  }
}
