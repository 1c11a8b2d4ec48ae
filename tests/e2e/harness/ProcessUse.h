#pragma once
// What another process holds, read from /proc: its threads, its open descriptors, its resident
// memory and the processor time it has used. Every field is 0 when the process is gone.

#include <sys/types.h>

#include <cstddef>

#include "support/Reaper.h"

struct ProcessUse {
  std::size_t threads = 0;
  std::size_t descriptors = 0;
  double residentMiB = 0;      // VmRSS
  double peakResidentMiB = 0;  // VmHWM: the most it held since it started
  double cpuSeconds = 0;       // user and system time of all its threads (utime + stime)
};

ProcessUse ProcessUseOf(pid_t pid);
// The CPU time (user and system) a thread of the process has used so far, in milliseconds, as
// /proc counts it (in clock ticks); 0 when it is gone.
double ThreadCpuMs(pid_t pid, pid_t tid);
// How often a thread of the process has gone to sleep of its own accord (a message loop waiting
// for its next message, timer or event); 0 when it is gone.
std::size_t ThreadWaits(pid_t pid, pid_t tid);
// Returns once the process's main thread has waited that many more times: a message loop, woken
// by its own 20 ms timer at the least, has run its timers over and over. False at once when the
// process is gone, and after the time-out, which only bounds a failure.
bool AwaitLoopWaits(pid_t pid, std::size_t times, int timeoutMs = kReaperMs);
