#pragma once
// Private-profile (INI) files with the system's semantics: sections and keys match without case,
// values are trimmed, a missing file or key gives the default, and a null section (key) lists
// the section (key) names, each zero-terminated, with one more zero at the end. A write keeps
// every other line, creates the file when missing (readable by its owner only: these files hold
// session secrets) and replaces it atomically, so a reader never sees half a file; writes of
// several processes to one file are serialised, and a file reached through a symbolic link is
// written where the link points (FileRewrite.h). The narrow calls pass the file's bytes through;
// the wide ones convert with the system code page. A read takes the file once, in time and
// memory proportional to its size, and keeps nothing of it (FileBytes.h); a value longer than the
// caller's buffer is cut before it is copied or converted. A folder, a FIFO or a device under the
// file's name reads as a missing file and cannot be written, at once.

#include <span>
#include <string_view>

#include "Types.h"

// Copies at most size - 1 characters and a zero; returns the count copied (size - 1 when cut,
// size - 2 for a cut list).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName);

// A null value deletes the key, a null key the whole section. FALSE when the file cannot be
// written or a name or the value holds a line break (which would forge other lines).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

// The layer's own: several keys of one section from one read of the file, each copied as
// GetPrivateProfileStringW copies it (copied is what that call returns).
struct ProfileReadW {
  LPCWSTR key;
  LPCWSTR defaultValue;
  LPWSTR buffer;
  DWORD size;
  DWORD copied = 0;
};
void GetPrivateProfileStringsW(LPCWSTR section, std::span<ProfileReadW> reads, LPCWSTR fileName);

// The layer's own: several keys of one section in one rewrite, so that the file holds every
// value or none of them (what belongs together, such as a session's token and cookie, is never
// stored in halves). FALSE, and the file as it was, when one write alone would fail or a value
// holds a zero.
struct ProfileValueW {
  LPCWSTR key;
  std::u16string_view value;
};
BOOL WritePrivateProfileStringsW(LPCWSTR section, std::span<const ProfileValueW> values,
                                 LPCWSTR fileName);
// Whether a read gives back a written value as it is: the reader trims blanks and tabs, drops
// enclosing quotes and ends a text at a line break or a zero.
bool ProfileReadsBackW(std::u16string_view value);

// The value's leading decimal number (optionally signed); 0 when it has none, the default when
// the key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName);
