#pragma once
// The calling process: a pseudo handle that stands for it, and its id.

#include "Types.h"

HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
