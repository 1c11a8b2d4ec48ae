/*
 * The constructor caps the address space at the size read from /proc/self/statm plus 1 MiB. It
 * then starts waiting threads until one cannot start or 64 exist. Lift restores the limit,
 * releases the threads and joins them, once.
 */
#include "support/NoNewThreads.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

NoNewThreads::NoNewThreads() {
  getrlimit(RLIMIT_AS, &m_saved);
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  rlimit tight = m_saved;
  tight.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20);
  // If the cap cannot be set, no thread is started and TookEffect stays false.
  if (setrlimit(RLIMIT_AS, &tight) != 0) return;
  try {
    while (m_holders.size() < kMaxHolders) {
      m_holders.emplace_back([this] {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_release; });
      });
    }
  } catch (const std::system_error&) {
    m_tookEffect = true;
  }
}

void NoNewThreads::Lift() {
  if (m_lifted) return;
  m_lifted = true;
  setrlimit(RLIMIT_AS, &m_saved);
  {
    std::lock_guard lock(m_mutex);
    m_release = true;
  }
  m_changed.notify_all();
  for (std::thread& holder : m_holders) holder.join();
}
