#pragma once
// Thread ids, the interlocked counters, and the one way the program starts a thread.

#include <functional>

#include "Types.h"

// The kernel's id of the calling thread (never 0).
DWORD GetCurrentThreadId();

// Atomic increment and decrement; each returns the new value.
LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);

// Starts body on a detached thread that names itself (at most 15 characters) before body runs,
// so that nothing the body does, and no listing or debugger, sees it unnamed. False when no
// thread could be had (the system's thread or memory limits); body is then left untouched, so
// the caller still holds its work.
bool StartDetachedThread(std::function<void()>& body, const char* name);
