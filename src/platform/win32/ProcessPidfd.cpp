/*
 * Wraps a Linux pidfd for a process id in a registered kernel-object handle and waits on it with
 * poll, since a pidfd becomes readable once its process has ended.
 */
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "Handle.h"
#include "Process.h"

namespace {

class ProcessObject : public KernelObject {
 public:
  explicit ProcessObject(int fd) : m_fd(fd) {}
  ~ProcessObject() override { close(m_fd); }
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  if (processId == 0) return nullptr;
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
  if (fd < 0) return nullptr;
  return RegisterHandle(std::make_unique<ProcessObject>(fd));
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  auto* process = HandleObject<ProcessObject>(handle);
  if (!process) return WAIT_FAILED;
  pollfd entry{process->Fd(), POLLIN, 0};
  for (;;) {
    // INFINITE becomes poll's -1; after a signal interrupts the wait, the loop retries with the
    // full timeout rather than the time left.
    const int ready = poll(&entry, 1, timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs));
    if (ready > 0) return WAIT_OBJECT_0;
    if (ready == 0) return WAIT_TIMEOUT;
    if (errno != EINTR) return WAIT_FAILED;
  }
}
