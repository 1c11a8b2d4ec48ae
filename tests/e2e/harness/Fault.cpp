#include "Fault.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "Polling.h"

namespace {

// True while the process's main thread waits in poll(2), that is while its message loop is idle.
bool MainThreadIdle(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                        "/syscall");
  std::string number;
  syscall >> number;
  return number == std::to_string(SYS_poll) || number == std::to_string(SYS_ppoll);
}

}  // namespace

bool FaultWhileIdle(pid_t pid, int timeoutMs) {
  return WaitUntil([&] { return MainThreadIdle(pid); }, timeoutMs) &&
         syscall(SYS_tgkill, pid, pid, SIGSEGV) == 0;
}
