#pragma once
// The Base64 encoder (the program calls its one method pDecrypt): bytes to 4 * ceil(n / 3)
// characters, "=" filling the last group.

class pEnc {
 public:
  int pDecrypt(const char* in, const int* length, char** out);
};
