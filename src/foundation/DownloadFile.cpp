/*
 * Writes a download through a partial file. WritePartialFile creates a freshly named partial
 * beside the target and writes the whole body in one call. PutInPlace renames it over the target,
 * and RemovePartialFile deletes a partial the caller gives up on. A returned partial stays on disk
 * until one of those two is called.
 */
#include "DownloadFile.h"

#include <cstdio>
#include <random>

#include "win32/Files.h"
#include "win32/Handle.h"
#include "win32/LastError.h"
#include "win32/PathText.h"

namespace {

constexpr int kPartialNameAttempts = 8;

// Created exclusively: whatever stands under a name already (a link planted to have some other
// file overwritten above all) is never opened; another name is drawn instead.
HANDLE CreatePartialFile(const std::string& target, std::string& partial) {
  std::random_device random;
  for (int attempt = 0; attempt < kPartialNameAttempts; ++attempt) {
    char suffix[32];
    // Two random draws give sixteen hex digits, so the name is the target, a dot, sixteen hex
    // digits and ".part".
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.part", random(), random());
    partial = target + suffix;
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name clash draws again; any other failure returns at once. After eight clashes no
    // file is made.
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<std::string> WritePartialFile(const std::string& target, const std::string& body) {
  std::string partial;
  HANDLE file = CreatePartialFile(target, partial);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD written = 0;
  // A single WriteFile must take the whole body; a short write counts as failure.
  const bool whole =
      WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr) &&
      written == body.size();
  // A failed close discards the partial just as a failed write does, so the caller never gets a
  // file it cannot trust.
  if (!CloseHandle(file) || !whole) {
    RemovePartialFile(partial);
    return std::nullopt;
  }
  return partial;
}

bool PutInPlace(const std::string& partial, const std::string& target) {
  // The rename replaces an existing target in one step; a nonzero result means the partial was
  // left where it was.
  return std::rename(FileSystemPath(partial.c_str()).c_str(),
                     FileSystemPath(target.c_str()).c_str()) == 0;
}

void RemovePartialFile(const std::string& partial) { DeleteFileA(partial.c_str()); }
