#include "Debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

// Plain read(2) and no allocation: the crash filter asks this from a signal handler.
BOOL IsDebuggerPresent() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  char buffer[4096];
  ssize_t total = 0;
  while (total < static_cast<ssize_t>(sizeof buffer) - 1) {
    const ssize_t got = read(fd, buffer + total, sizeof buffer - 1 - total);
    if (got <= 0) break;
    total += got;
  }
  close(fd);
  buffer[total] = '\0';
  const char* field = std::strstr(buffer, "TracerPid:");
  if (!field) return FALSE;
  field += std::strlen("TracerPid:");
  while (*field == ' ' || *field == '\t') ++field;
  return (*field >= '1' && *field <= '9') ? TRUE : FALSE;
}
