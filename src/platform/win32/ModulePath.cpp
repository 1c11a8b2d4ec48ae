/*
 * Reports the executable's path and splits paths for the _splitpath_s pair. The path comes from
 * the /proc/self/exe link unless a test override is set. It is converted to UTF-16 or the system
 * code page and copied with Win32's truncation rules. Only the null module, meaning the
 * executable, is answered. The override string is guarded by a mutex, so it can be set on one
 * thread while another reads it.
 */
#include "ModulePath.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include "LastError.h"
#include "PathText.h"

namespace {

std::mutex g_overrideMutex;
std::string g_override;

std::string ExecutablePath() {
  {
    std::lock_guard lock(g_overrideMutex);
    if (!g_override.empty()) return g_override;
  }
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned byte count. An
  // error (-1) gives an empty path, which CopyPath reports as ERROR_FILE_NOT_FOUND.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

template <typename Char>
DWORD CopyPath(const std::basic_string<Char>& path, Char* buffer, DWORD size) {
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Example: a 10-character path with size 8 copies 7 characters and a zero and returns 8, so a
  // result equal to size signals truncation.
  if (path.size() >= size) {
    std::copy_n(path.begin(), size - 1, buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

template <typename Char>
bool Put(const std::basic_string<Char>& part, Char* out, size_t size) {
  if (out == nullptr) return true;
  // The zero needs room too: a 4-character part needs a size of at least 5.
  if (part.size() >= size) return false;
  std::copy(part.begin(), part.end(), out);
  out[part.size()] = 0;
  return true;
}

template <typename Char>
int SplitPath(const Char* path, Char* drive, size_t driveSize, Char* dir, size_t dirSize,
              Char* fname, size_t fnameSize, Char* ext, size_t extSize) {
  auto clear = [&] {
    if (drive && driveSize) drive[0] = 0;
    if (dir && dirSize) dir[0] = 0;
    if (fname && fnameSize) fname[0] = 0;
    if (ext && extSize) ext[0] = 0;
  };
  if (path == nullptr || (drive && !driveSize) || (dir && !dirSize) || (fname && !fnameSize) ||
      (ext && !extSize)) {
    clear();
    return EINVAL;
  }
  const std::basic_string<Char> whole(path);
  // For "/a/b.tar.gz" the last '/' is at 2, so folder is "/a/" and name is "b.tar.gz". The name's
  // last dot then gives base "b.tar" and extension ".gz". A path without '/' has an empty folder.
  const size_t slash = whole.rfind(Char('/'));
  const size_t nameStart = slash == std::basic_string<Char>::npos ? 0 : slash + 1;
  const std::basic_string<Char> folder = whole.substr(0, nameStart);
  const std::basic_string<Char> name = whole.substr(nameStart);
  const size_t dot = name.rfind(Char('.'));
  const std::basic_string<Char> base =
      dot == std::basic_string<Char>::npos ? name : name.substr(0, dot);
  const std::basic_string<Char> extension =
      dot == std::basic_string<Char>::npos ? std::basic_string<Char>() : name.substr(dot);
  // The drive is always written empty; if any part does not fit, all parts are emptied and ERANGE
  // is returned.
  if (!Put(std::basic_string<Char>(), drive, driveSize) || !Put(folder, dir, dirSize) ||
      !Put(base, fname, fnameSize) || !Put(extension, ext, extSize)) {
    clear();
    return ERANGE;
  }
  return 0;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyPath(WideFromFileSystem(ExecutablePath()), buffer, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyPath(AnsiFromFileSystem(ExecutablePath()), buffer, size);
}

void OverrideModuleFileName(const std::string& path) {
  std::lock_guard lock(g_overrideMutex);
  g_override = path;
}

int _splitpath_s(LPCSTR path, LPSTR drive, size_t driveSize, LPSTR dir, size_t dirSize, LPSTR fname,
                 size_t fnameSize, LPSTR ext, size_t extSize) {
  return SplitPath(path, drive, driveSize, dir, dirSize, fname, fnameSize, ext, extSize);
}

int _wsplitpath_s(LPCWSTR path, LPWSTR drive, size_t driveSize, LPWSTR dir, size_t dirSize,
                  LPWSTR fname, size_t fnameSize, LPWSTR ext, size_t extSize) {
  return SplitPath(path, drive, driveSize, dir, dirSize, fname, fnameSize, ext, extSize);
}
