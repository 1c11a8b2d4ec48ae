#pragma once
// Structured-exception stand-ins for a signal-based platform. SetUnhandledExceptionFilter installs
// handlers for the fault signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) on an alternate stack,
// and a std::terminate handler; either hands the filter an EXCEPTION_POINTERS whose record holds
// the Linux crash facts the way minidumps carry them: ExceptionCode is the signal number,
// ExceptionFlags its si_code, ExceptionAddress the fault address. ContextRecord is the crashing
// thread's ucontext.
//
// The filter's answer: EXCEPTION_EXECUTE_HANDLER ends the process at once (exit status 128 plus
// the signal number, no core); EXCEPTION_CONTINUE_SEARCH restores the default action and lets the
// signal end the process as it would have without a filter.

#include <ucontext.h>

#include "Types.h"

using CONTEXT = ucontext_t;

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  void* ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS*);

// A filter that has not returned after this many seconds (a hung upload, a lock the crash left
// held) is ended with SIGALRM, so that a crashed process never lingers. 0 sets no limit.
void SetCrashFilterTimeLimit(unsigned seconds);

// Returns the previous filter. A null filter leaves the handlers in place and lets every crash
// take its default course. The alternate stack is set up for the calling thread.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
