#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>

#include "Exception.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The filter writes a dump and uploads dumps over HTTP while it runs on this stack, so it is far
// larger than the usual signal stack; it is reserved, not committed, until used.
constexpr std::size_t kAlternateStackSize = 4u << 20;

// Room for a dump and the uploads of a few dumps, each of which has its own time-out.
constexpr unsigned kDefaultFilterTimeLimitSeconds = 120;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<unsigned> g_filterTimeLimit{kDefaultFilterTimeLimitSeconds};
std::atomic<long> g_filterThread{0};
std::terminate_handler g_previousTerminate = nullptr;

long CurrentThread() { return syscall(SYS_gettid); }

[[noreturn]] void EndProcess(int signalNumber) { _exit(128 + signalNumber); }

void RestoreDefault(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// Runs the filter for the first crash only. A crash inside the filter itself gets the default
// action; a crash of another thread meanwhile waits, since the first one ends the process.
// Returns EXCEPTION_CONTINUE_SEARCH when there is no filter to ask.
LONG RunFilter(int signalNumber, const siginfo_t* info, ucontext_t* context) {
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  if (!filter) return EXCEPTION_CONTINUE_SEARCH;
  long expected = 0;
  if (!g_filterThread.compare_exchange_strong(expected, CurrentThread())) {
    if (expected == CurrentThread()) return EXCEPTION_CONTINUE_SEARCH;
    for (;;) pause();
  }
  EXCEPTION_RECORD record{};
  record.ExceptionCode = static_cast<DWORD>(signalNumber);
  if (info) {
    record.ExceptionFlags = static_cast<DWORD>(info->si_code);
    // Only a signal the kernel raised for a fault carries a fault address.
    if (info->si_code > 0) record.ExceptionAddress = info->si_addr;
  }
  EXCEPTION_POINTERS pointers{&record, context};
  if (const unsigned limit = g_filterTimeLimit.load()) {
    RestoreDefault(SIGALRM);
    alarm(limit);
  }
  return filter(&pointers);
}

void OnFaultSignal(int signalNumber, siginfo_t* info, void* context) {
  if (RunFilter(signalNumber, info, static_cast<ucontext_t*>(context)) ==
      EXCEPTION_EXECUTE_HANDLER) {
    EndProcess(signalNumber);
  }
  // Blocked until the handler returns; then the default action ends the process. A hardware
  // fault would also recur on return.
  RestoreDefault(signalNumber);
  raise(signalNumber);
}

[[noreturn]] void OnTerminate() {
  ucontext_t context;
  getcontext(&context);
  if (RunFilter(SIGABRT, nullptr, &context) == EXCEPTION_EXECUTE_HANDLER) EndProcess(SIGABRT);
  RestoreDefault(SIGABRT);
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

void InstallAlternateStack() {
  static void* stack = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) return;
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = kAlternateStackSize;
  sigaltstack(&alternate, nullptr);
}

void InstallHandlers() {
  InstallAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = OnFaultSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kFaultSignals) sigaction(signalNumber, &action, nullptr);
  const std::terminate_handler previous = std::set_terminate(OnTerminate);
  if (previous != OnTerminate) g_previousTerminate = previous;
}

}  // namespace

void SetCrashFilterTimeLimit(unsigned seconds) { g_filterTimeLimit = seconds; }

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  InstallHandlers();
  return g_filter.exchange(filter);
}
