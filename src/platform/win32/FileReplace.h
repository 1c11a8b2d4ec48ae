#pragma once
// Files the program writes whole (the pictures it downloads or draws, its crash dumps): the bytes
// go to a new file beside the target, created exclusively under a name of its own ("<target>.<16
// hex digits>.part", so that nothing planted under that name is ever opened), which is renamed over
// the target once it holds every byte. Whatever stood under the target's name, a symbolic link
// included, is replaced, never written through; a reader sees the old file or the new one; a failed
// write leaves the target as it was.
//
// Every file put in place is counted under its path, so that whoever keeps what it read from a
// file (the kit's decoded pictures) knows that the program wrote it anew, whatever the file
// system's time stamps can tell and whichever inode the new file was given.
// Paths as the file system takes them (FileSystemPath). Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Types.h"

// Writes every byte to an open descriptor, again after an interruption; false at the first error.
bool WriteAll(int fd, std::string_view bytes);
// The file beside target that holds bytes whole, or none (nothing left behind).
std::optional<std::string> WriteBesideFile(const std::string& target, std::string_view bytes);
// The same file for a writer that writes it itself, open for writing and readable by its owner
// only (it may hold secrets); -1 when none could be made.
int CreatePrivateBesideFile(const std::string& target, std::string& beside);
// The same file for a writer that needs a handle (the crash dump writer), created empty for
// reading and writing; INVALID_HANDLE_VALUE when none could be made.
HANDLE CreateBesideFile(const std::string& target, std::string& beside);
// Renames the file beside over target and counts target as written; false when it could not.
bool PutInPlace(const std::string& beside, const std::string& target);
void RemoveBesideFile(const std::string& beside);
// The target's name for the name of a file beside it ("<target>.<16 hex digits>.part", names
// without a folder); nothing for any other name. Whatever a process killed between a write and
// its rename leaves is found by this.
std::optional<std::string> BesideFileTarget(std::string_view name);
// The three steps in one: false, and target as it was, when the bytes could not be put in place.
bool ReplaceFileWhole(const std::string& target, std::string_view bytes);

// Changes whenever a file is put in place under path. It may also change when another path is
// written (paths share counters), never the other way: an unchanged count means that the program
// put no file there in between.
std::uint64_t TimesPutInPlace(const std::string& path);
