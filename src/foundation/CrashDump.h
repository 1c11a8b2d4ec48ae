#pragma once
// Crash dumps. CrashDumpFilter is the process's unhandled-exception filter (installed first thing
// at start-up): on a crash it writes a minidump named "Skyfern-YYYYMMDD-HHMMSS-V<version>Sky.dmp"
// into the executable's folder and, still inside the failing process, uploads every "*Sky.dmp" of
// that folder to the crash-upload server (the CrashUploadUrl setting), deleting each
// one that went out. A dump whose upload failed waits for the next crash. Under a debugger
// nothing is written and the debugger gets the crash.

#include <string>

#include "win32/Exception.h"
#include "win32/Types.h"

// A silent server must not keep a crashed process alive for long: every upload of one crash
// shares this budget.
constexpr int kCrashUploadTimeoutMs = 30000;

LONG CrashDumpFilter(EXCEPTION_POINTERS* pointers);
// 1 when the dump was put in place under its name (and the uploads tried); -1, logged, when no
// dump could be written: nothing is uploaded then.
int WriteCrashDump(EXCEPTION_POINTERS* pointers);
// folder ends with '/'. The uploads together take at most budgetMs; the dumps not sent by then
// stay for the next crash.
void UploadCrashDumps(std::u16string folder, int budgetMs = kCrashUploadTimeoutMs);
// True when the transfer completed within timeoutMs, whatever the server answered.
bool UploadCrashDump(const std::u16string& path, int kind, int timeoutMs = kCrashUploadTimeoutMs);

// The dump's file name for a crash at `time` of the program of that version.
std::u16string CrashDumpFileName(const SYSTEMTIME& time, const std::u16string& version);
