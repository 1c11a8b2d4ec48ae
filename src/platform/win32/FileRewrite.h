#pragma once
// Rewriting a file whole, as the profile functions do. A rewrite is a read-change-replace cycle:
// other processes may run the same cycle on the same file at the same moment (two copies of the
// program writing tongji.ini), so the cycle holds an exclusive advisory lock on the file's folder
// from the read to the rename, and no change reported as done is lost.
// The new bytes go to a file beside the target (readable by its owner only, named as every file
// the program puts in place is: FileReplace.h), renamed over it, so that a reader sees the old
// file or the new one, never half of one; a process killed between the two leaves that file,
// which RemoveLeftRewrites takes away. A path that is a symbolic link keeps its link:
// the file it points to is the one rewritten.

#include <functional>
#include <string>
#include <string_view>

#include "Types.h"

// Calls change with the file's bytes (empty when it does not exist yet; read with FileBytes, so
// never from a FIFO or a folder) and writes the bytes change made. A new file is readable by its
// owner only; a rewritten one keeps its mode. FALSE, with GetLastError set, when the file cannot be
// locked, read or written, or when change refuses (it returns false and sets the error itself).
BOOL RewriteFile(const std::string& path,
                 const std::function<bool(std::string_view bytes, std::string& changed)>& change);

// Deletes the files that rewrites of path, killed before their rename, left beside it (plain
// files of the beside naming for path's name, nothing else), under the rewrites' own lock, so a
// rewrite that another process is running keeps its file. Follows path's links as a rewrite does.
void RemoveLeftRewrites(const std::string& path);

namespace rewrite_testing {
// Called in every rewrite once the file beside the target holds the new bytes, before the
// rename; nullptr for none. Lets a test stop or kill a writer there.
void SetBeforeRename(void (*hook)(const std::string& beside));
}  // namespace rewrite_testing
