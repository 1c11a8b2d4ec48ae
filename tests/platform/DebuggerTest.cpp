/*
 * Checks that IsDebuggerPresent is false in the test process and true in a forked child that has
 * asked its parent to trace it with PTRACE_TRACEME.
 */
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "win32/Debugger.h"

TEST(Debugger, SeesATracerOnlyWhileOneIsAttached) {
  EXPECT_FALSE(IsDebuggerPresent());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 2 means ptrace failed, and 1 means no tracer was seen.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    _exit(IsDebuggerPresent() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
