#pragma once
// The Base64 module's own text conversions, made by hand without the system's conversion calls:
// UTF-8 to one 16-bit unit per code point (truncated to 16 bits, no surrogate pairs) and back,
// and byte-to-unit widening and narrowing. Each method takes an input pointer, a pointer to its
// length and a pointer to the output pointer; it returns the output's length, or -1 (the
// decoder also 0) and leaves the output pointer alone. Outputs are zero-terminated buffers
// recorded in myGarbage and never freed.

#include <vector>

class pConvert {
 public:
  // Units before the first zero unit; 0 when a multi-byte form runs past the input.
  int pUtf8ToUnicode(const char* in, const int* length, char16_t** out);
  int pUnicodeToUtf8(const std::vector<int>& values, char** out);

  int pToUtf8(const char16_t* in, const int* length, char** out);
  int pToUtf16(const char* in, const int* length, char16_t** out);
  // Byte i is the low byte of unit i.
  int pWString2String(const char16_t* in, const int* length, char** out);
  // Unit i is byte i, zero-extended.
  int pString2WString(const char* in, const int* length, char16_t** out);
};
