#pragma once
// The Base64 decoder. It reads up to the length or the first "=", wherever that stands; bytes
// outside the alphabet (blanks and line breaks too) count in their group with the value 255.
// A result whose first byte is zero (or that holds no byte) is refused with -1.

class pDec {
 public:
  int pDecrypt(const char* in, const int* length, char** out);
};
