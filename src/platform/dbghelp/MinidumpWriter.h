#pragma once
// Builds the bytes of a minidump of this process, as seen from the calling thread.

#include <sys/types.h>

#include <string>

#include "win32/Exception.h"

struct MinidumpCrash {
  pid_t threadId = 0;                           // the thread the context belongs to
  const ucontext_t* context = nullptr;          // its registers; null: the caller's own, taken here
  const EXCEPTION_RECORD* exception = nullptr;  // null: the dump has no exception stream
};

std::string BuildMinidump(const MinidumpCrash& crash);
