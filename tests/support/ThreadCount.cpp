/*
 * Counts this process's threads by listing /proc/self/task, either every entry or only those whose
 * comm file holds the given name, and reads the calling thread's name through pthread_getname_np.
 */
#include "support/ThreadCount.h"

#include <pthread.h>

#include <filesystem>
#include <fstream>

std::size_t CountThreads(const std::string& name) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (name.empty()) {
      ++count;
      continue;
    }
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    count += taskName == name ? 1 : 0;
  }
  return count;
}

std::string CurrentThreadName() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}
