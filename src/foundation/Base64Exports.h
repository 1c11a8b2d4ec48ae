#pragma once
// The Base64 functions the executable exports to other programs (it never calls them itself).
// Each plain name forwards to its decorated twin (_b64EncryptW@16 and so on), which works on its
// own copy of len and reads only the low byte of utf8. On ELF the decorated names are symbol
// "_b64EncryptW" of version "16" (nm shows "_b64EncryptW@16"): look them up with dlvsym.
// Results: the length of *out (16-bit units for W, bytes for A), or -1. *out points into
// buffers the executable keeps until it ends; callers must not free them.

extern "C" {
int b64_EncryptW(const char16_t* in, int len, char16_t** out, int utf8);
int b64_DecryptW(const char16_t* in, int len, char16_t** out, int utf8);
int b64_EncryptA(const char* in, int len, char** out);
int b64_DecryptA(const char* in, int len, char** out);
}
