#pragma once
// The one way a file is opened by name for its bytes: the open never waits. Only a regular file
// is opened (through symbolic links, unless flags hold O_NOFOLLOW); a FIFO, a socket or a device
// under the name is refused at once, and a folder fails. Any thread.

#include <sys/stat.h>

#include <string>

// A blocking descriptor of a regular file, opened with flags (O_CLOEXEC and O_NOCTTY are added,
// 0666 is the mode of a file it creates), and its status when status is given. -1 otherwise, with
// errno: EISDIR for a folder, ENXIO for a FIFO, a socket or a device, else the open's own.
int OpenDataFile(const std::string& path, int flags, struct stat* status = nullptr);
