#pragma once
// A fault in the program as a bug in one of its handlers would raise it: SIGSEGV sent to its main
// thread while its message loop waits. A signal landing in the middle of malloc would find the
// heap locked, which no in-process dump writer survives.

#include <sys/types.h>

#include "support/Reaper.h"

// False when the main thread never waited within the time-out, or the signal could not be sent.
bool FaultWhileIdle(pid_t pid, int timeoutMs = kReaperMs);
