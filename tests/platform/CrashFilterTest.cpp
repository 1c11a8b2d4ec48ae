/*
 * Death tests for the crash filter set through SetUnhandledExceptionFilter. Each test installs a
 * filter in a death-test child, then causes a fault, abort, terminate or stack overflow. It checks
 * how the child ends and what the filter printed. EXCEPTION_EXECUTE_HANDLER makes the child exit
 * with 128 plus the signal number. Continuing the search, a null filter, or a crash inside the
 * filter lets the signal kill it, and a hung filter ends by SIGALRM.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "win32/Exception.h"

namespace {

// The filters run in the death-test child; they report what they saw on standard error.
void Report(const EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  // ExceptionCode carries the signal number and ExceptionAddress the fault address, and the death
  // tests match both in this line.
  std::fprintf(stderr, "filter: signal %u at %p context %s\n", record->ExceptionCode,
               record->ExceptionAddress, pointers->ContextRecord ? "yes" : "no");
}

LONG HandleIt(EXCEPTION_POINTERS* pointers) {
  Report(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}

LONG PassItOn(EXCEPTION_POINTERS* pointers) {
  Report(pointers);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Opaque to the optimiser, so that the fault really happens at run time.
volatile std::uintptr_t g_badAddress = 0x10;

// Writing to address 0x10 is expected to raise SIGSEGV with that address reported to the filter.
void WriteThroughBadPointer() { *reinterpret_cast<volatile int*>(g_badAddress) = 1; }

LONG CrashAgain(EXCEPTION_POINTERS*) {
  std::fprintf(stderr, "filter entered\n");
  WriteThroughBadPointer();
  return EXCEPTION_EXECUTE_HANDLER;
}

volatile int g_neverReached = -1;

// Each frame holds 1 KiB, and adding frame[0] after the call keeps it a real recursion. Depth
// counts up from 0 and never meets -1, so the calls go on until the stack overflows.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == g_neverReached) return 0;
  return Recurse(depth + 1) + frame[0];
}

TEST(CrashFilterDeathTest, HandledFaultEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(HandleIt);
        WriteThroughBadPointer();
      },
      testing::ExitedWithCode(128 + SIGSEGV), "filter: signal 11 at 0x10 context yes");
}

TEST(CrashFilterDeathTest, ContinueSearchLetsTheSignalEndTheProcess) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(PassItOn);
        WriteThroughBadPointer();
      },
      testing::KilledBySignal(SIGSEGV), "filter: signal 11 at 0x10");
}

// abort raises the signal itself, so there is no fault address, and %p prints (nil).
TEST(CrashFilterDeathTest, RaisedSignalsCarryNoFaultAddress) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(HandleIt);
        std::abort();
      },
      testing::ExitedWithCode(128 + SIGABRT), "filter: signal 6 at \\(nil\\) context yes");
}

TEST(CrashFilterDeathTest, TerminateReachesTheFilterWithAContext) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(HandleIt);
        std::terminate();
      },
      testing::ExitedWithCode(128 + SIGABRT), "filter: signal 6 at \\(nil\\) context yes");
}

// The filter can run after the stack is exhausted only if the handler runs on a separate stack.
TEST(CrashFilterDeathTest, StackOverflowIsHandledOnTheAlternateStack) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(HandleIt);
        Recurse(0);
      },
      testing::ExitedWithCode(128 + SIGSEGV), "filter: signal 11");
}

// A second fault inside the filter must not loop; the default action kills the child by SIGSEGV.
TEST(CrashFilterDeathTest, CrashInsideTheFilterFallsBackToTheDefault) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(CrashAgain);
        WriteThroughBadPointer();
      },
      testing::KilledBySignal(SIGSEGV), "filter entered");
}

TEST(CrashFilterDeathTest, NullFilterLeavesTheDefaultCourse) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(HandleIt);
        SetUnhandledExceptionFilter(nullptr);
        WriteThroughBadPointer();
      },
      testing::KilledBySignal(SIGSEGV), "");
}

LONG Hang(EXCEPTION_POINTERS*) {
  std::fprintf(stderr, "filter hangs\n");
  for (;;) pause();
}

// With a limit of 1, a filter that never returns is cut short, and the child dies by SIGALRM.
TEST(CrashFilterDeathTest, AHungFilterIsEndedWithinItsTimeLimit) {
  EXPECT_EXIT(
      {
        SetCrashFilterTimeLimit(1);
        SetUnhandledExceptionFilter(Hang);
        WriteThroughBadPointer();
      },
      testing::KilledBySignal(SIGALRM), "filter hangs");
}

// Each install returns the filter it replaces, null the first time.
TEST(CrashFilter, ReturnsThePreviousFilter) {
  // Installing in this process is harmless: a null filter takes every crash's default course.
  EXPECT_EQ(SetUnhandledExceptionFilter(HandleIt), nullptr);
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), HandleIt);
}

}  // namespace
