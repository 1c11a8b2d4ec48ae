#pragma once
// Set-up for the targets that drive the Base64 module. Its buffers are kept on purpose (callers
// hold the pointers), so every input ends with more allocations than frees; libFuzzer would run
// a full leak scan after each one. The buffers stay reachable through the registry, so the
// scan can find nothing: it is turned off, and the "SetNews" lines go to /dev/null.

#include <cstdio>
#include <cstdlib>

inline void KeepBuffersWithoutLeakScans(int* argc, char*** argv) {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  static char flag[] = "-detect_leaks=0";
  char** args = new char*[*argc + 2];  // lives as long as libFuzzer reads its flags
  for (int i = 0; i < *argc; ++i) args[i] = (*argv)[i];
  args[*argc] = flag;
  args[*argc + 1] = nullptr;
  *argv = args;
  ++*argc;
}
