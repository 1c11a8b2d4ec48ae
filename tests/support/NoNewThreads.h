#pragma once
// While one is in force, this process can start no new thread: its address space is capped just
// above what it uses (room for small allocations, none for a thread's stack), and threads that
// wait take every stack kept for reuse first. Lift it before asserting much.

#include <sys/resource.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class NoNewThreads {
 public:
  NoNewThreads();
  ~NoNewThreads() { Lift(); }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

  // Restores the limit and ends the waiting threads.
  void Lift();
  // Whether the cap took effect: some thread could not be had.
  bool TookEffect() const { return m_tookEffect; }

 private:
  static constexpr std::size_t kMaxHolders = 64;
  rlimit m_saved{};
  bool m_lifted = false;
  bool m_tookEffect = false;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_release = false;
  std::vector<std::thread> m_holders;
};
