#pragma once
// MiniDumpWriteDump, reached as the program reaches it: LoadLibraryW("DbgHelp.dll") and
// GetProcAddress("MiniDumpWriteDump"). It writes a standard minidump (MDMP) of the calling
// process to a file handle: system info, the crashing thread with its registers and stack
// memory, the exception (signal number, si_code, fault address), the module list with ELF
// build ids, the memory around the instruction pointer, and the process's maps and status.
// Only the calling process can be dumped, and the exception's thread must be the caller.

#include "win32/Exception.h"
#include "win32/Types.h"

enum MINIDUMP_TYPE : DWORD {
  MiniDumpNormal = 0x00000000,
};

struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  EXCEPTION_POINTERS* ExceptionPointers;
  BOOL ClientPointers;
};
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;

// Neither user streams nor callbacks are supported; pass null.
struct MINIDUMP_USER_STREAM_INFORMATION;
struct MINIDUMP_CALLBACK_INFORMATION;
using PMINIDUMP_USER_STREAM_INFORMATION = MINIDUMP_USER_STREAM_INFORMATION*;
using PMINIDUMP_CALLBACK_INFORMATION = MINIDUMP_CALLBACK_INFORMATION*;

using MINIDUMPWRITEDUMP = BOOL (*)(HANDLE process, DWORD processId, HANDLE file,
                                   MINIDUMP_TYPE dumpType,
                                   PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                                   PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                                   PMINIDUMP_CALLBACK_INFORMATION callbackParam);
