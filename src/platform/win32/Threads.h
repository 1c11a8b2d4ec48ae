#pragma once
// Thread ids and the interlocked counters.

#include "Types.h"

// The kernel's id of the calling thread (never 0).
DWORD GetCurrentThreadId();

// Atomic increment and decrement; each returns the new value.
LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
