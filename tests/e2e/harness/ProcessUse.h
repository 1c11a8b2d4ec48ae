#pragma once
// What another process holds, read from /proc: its threads, its open descriptors, its resident
// memory and the processor time it has used. Every field is 0 when the process is gone.

#include <sys/types.h>

#include <cstddef>

struct ProcessUse {
  std::size_t threads = 0;
  std::size_t descriptors = 0;
  double residentMiB = 0;      // VmRSS
  double peakResidentMiB = 0;  // VmHWM: the most it held since it started
  double cpuSeconds = 0;       // user and system time of all its threads (utime + stime)
};

ProcessUse ProcessUseOf(pid_t pid);
