#include "DataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int OpenDataFile(const std::string& path, int flags, struct stat* status) {
  // Without O_NONBLOCK, opening a FIFO waits for its other end, and a device may wait for its
  // line; opening a socket, or a FIFO for writing that nobody reads, fails with ENXIO.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
  } else if (!(flags & O_NONBLOCK)) {
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags < 0 || ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  if (status) *status = st;
  return fd;
}
