#pragma once
// IsDebuggerPresent: true while a tracer (a debugger, strace) is attached, read from TracerPid in
// /proc/self/status.

#include "Types.h"

BOOL IsDebuggerPresent();
