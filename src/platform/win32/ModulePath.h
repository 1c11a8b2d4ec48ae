#pragma once
// The executable's full path (from /proc/self/exe) and the runtime's path splitting.

#include <string>

#include "Types.h"

// Copies the path of the process's executable (module must be null) and returns its length
// without the zero. A buffer too small gets the truncated, zero-terminated path, the result is
// `size` and the last error ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Makes GetModuleFileName report `path` instead (an empty path restores the real one), so that
// tests can place the executable's folder anywhere.
void OverrideModuleFileName(const std::string& path);

constexpr size_t _MAX_DRIVE = 3;
constexpr size_t _MAX_DIR = 256;
constexpr size_t _MAX_FNAME = 256;
constexpr size_t _MAX_EXT = 256;

// Splits a path into drive (always empty here), folder (up to and with its last '/'), file name
// and extension (from the name's last '.', the dot included). Any part may be null with size 0.
// Returns 0, EINVAL for a null path or a part given without room, or ERANGE when a part does
// not fit its buffer (all parts are then emptied).
int _splitpath_s(LPCSTR path, LPSTR drive, size_t driveSize, LPSTR dir, size_t dirSize, LPSTR fname,
                 size_t fnameSize, LPSTR ext, size_t extSize);
int _wsplitpath_s(LPCWSTR path, LPWSTR drive, size_t driveSize, LPWSTR dir, size_t dirSize,
                  LPWSTR fname, size_t fnameSize, LPWSTR ext, size_t extSize);
