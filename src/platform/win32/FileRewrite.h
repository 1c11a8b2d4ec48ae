#pragma once
// Reading and rewriting small files whole, as the profile functions do. A rewrite is a
// read-change-replace cycle: other processes may run the same cycle on the same file at the same
// moment (two copies of the program writing tongji.ini), so the cycle holds an exclusive advisory
// lock on the file's folder from the read to the rename, and no change reported as done is lost.
// The new bytes go to a temporary file beside the target, renamed over it, so that a reader sees
// the old file or the new one, never half of one. A path that is a symbolic link keeps its link:
// the file it points to is the one rewritten.

#include <functional>
#include <optional>
#include <string>

#include "Types.h"

// The file's bytes, read once into a buffer of its size; nothing when it cannot be read or is no
// regular file (errno tells why: EISDIR for a folder, EINVAL for a FIFO or a device, which are
// never waited on).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Calls change with the file's bytes (empty when it does not exist yet) and writes what change
// left there. A new file is readable by its owner only; a rewritten one keeps its mode. FALSE,
// with GetLastError set, when the file cannot be locked, read or written, or when change refuses
// (it returns false and sets the error itself).
BOOL RewriteFile(const std::string& path, const std::function<bool(std::string& bytes)>& change);
