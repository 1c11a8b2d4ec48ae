/*
 * Encodes bytes three at a time with Encode3To4 and writes each 6-bit value as a kBase64Alphabet
 * character, into a buffer of six characters per group. The count returned always equals the
 * characters written, groups * 4.
 */
#include "foundation/pEnc.h"

#include "foundation/Base64Steps.h"
#include "foundation/InputGuards.h"
#include "foundation/ModuleBuffers.h"

int pEnc::pDecrypt(const char* in, const int* length, char** out) {
  return Guarded("pEnc::pDecrypt", [&] {
    if (!CheckInputA(in, length) || out == nullptr) return -1;
    const int n = *length;
    const int groups = n / 3 + (n % 3 != 0);
    char* text = NewBuffer<char>(static_cast<size_t>(groups) * 6);
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    int written = 0;
    unsigned char values[4];
    for (int i = 0; i + 3 <= n; i += 3) {
      Encode3To4(bytes + i, values);
      for (unsigned char v : values) text[written++] = kBase64Alphabet[v];
    }
    const int rest = n % 3;
    if (rest != 0) {
      unsigned char group[3] = {0, 0, 0};
      for (int k = 0; k < rest; ++k) group[k] = bytes[n - rest + k];
      Encode3To4(group, values);
      // Example: n = 4 leaves rest 1, which writes two characters from the zero-filled group and
      // then two '=', for 8 characters in all.
      for (int k = 0; k <= rest; ++k) text[written++] = kBase64Alphabet[values[k]];
      for (int k = rest; k < 3; ++k) text[written++] = '=';
    }
    *out = text;
    return groups * 4;
  });
}
