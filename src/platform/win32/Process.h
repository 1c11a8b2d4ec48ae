#pragma once
// Waiting for another process to end: OpenProcess gives a handle over a pidfd, and
// WaitForSingleObject polls it. CloseHandle (Handle.h) closes it.

#include "Types.h"

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Null when there is no such process (or it may not be watched).
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
// WAIT_OBJECT_0 once the process has ended, WAIT_TIMEOUT, or WAIT_FAILED for a handle that is
// not a process.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
