/*
 * A fixed pseudo handle of -1 stands for the process; its id is its pid.
 */
#include "CurrentProcess.h"

#include <unistd.h>

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
