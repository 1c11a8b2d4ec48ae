#pragma once
// Base64 of bytes. Results count bytes.

class myBase64_Ansi {
 public:
  int pEncrypt(const char* in, const int* length, char** out);
  int pDecrypt(const char* in, const int* length, char** out);
};
