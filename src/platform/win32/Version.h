#pragma once
// Version resources, read from the ".tradelark_version" section that the build writes into an
// executable (cmake/VersionSection.cmake). The block holds "\VarFileInfo\Translation" (one
// entry: language 0x0804, code page 0x04b0) and "\StringFileInfo\080404b0\<Name>" strings, each
// both narrow (system code page) and wide. A file without the section, or a missing file, has no
// version information.

#include "Types.h"

// The block's size in bytes, or 0 with the reason in GetLastError. `handle` is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle);
DWORD GetFileVersionInfoSizeA(LPCSTR file, DWORD* handle);
// Fills `data` with the block; FALSE when `size` is smaller than the block or the file has none.
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// Points `value` into the block: a zero-terminated string (W: UTF-16, A: narrow, `length` its
// characters without the zero) or, for the translation, its 4 bytes (`length` 4). Names match
// without case.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, UINT* length);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length);
