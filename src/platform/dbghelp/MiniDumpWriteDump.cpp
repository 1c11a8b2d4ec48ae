#include <sys/syscall.h>
#include <unistd.h>

#include "DbgHelp.h"
#include "MinidumpWriter.h"
#include "win32/Files.h"
#include "win32/LastError.h"
#include "win32/Module.h"

namespace {

// The registers and exception belong to the calling thread (the filter runs on the crashing
// thread), so the dump names that thread by its kernel id, which is what debuggers match.
BOOL WriteDump(HANDLE /*process*/, DWORD processId, HANDLE file, MINIDUMP_TYPE /*dumpType*/,
               PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
               PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
               PMINIDUMP_CALLBACK_INFORMATION callbackParam) {
  if (processId != static_cast<DWORD>(getpid()) || userStreamParam || callbackParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MinidumpCrash crash;
  crash.threadId = static_cast<pid_t>(syscall(SYS_gettid));
  if (exceptionParam && exceptionParam->ExceptionPointers) {
    crash.context = exceptionParam->ExceptionPointers->ContextRecord;
    crash.exception = exceptionParam->ExceptionPointers->ExceptionRecord;
  }
  const std::string dump = BuildMinidump(crash);
  DWORD written = 0;
  return WriteFile(file, dump.data(), static_cast<DWORD>(dump.size()), &written, nullptr) &&
         written == dump.size();
}

const BuiltinModule g_dbgHelp("DbgHelp.dll", {{"MiniDumpWriteDump", AsFarProc(&WriteDump)}});

}  // namespace
