#pragma once
// Base64 of 16-bit text: the text becomes bytes as UTF-8 (utf8) or as the low byte of each unit,
// and the Base64 text is 16-bit too. Results count 16-bit units.

class myBase64_Unicode {
 public:
  int pEncrypt(const char16_t* in, const int* length, char16_t** out, bool utf8);
  int pDecrypt(const char16_t* in, const int* length, char16_t** out, bool utf8);
};
