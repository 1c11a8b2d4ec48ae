/*
 * Decodes Base64 four characters at a time through Base64Value and Decode4To3, into a buffer sized
 * at 1.5 bytes per input character. A trailing partial group is filled out and zero-terminated
 * after its last byte.
 */
#include "foundation/pDec.h"

#include "foundation/Base64Steps.h"
#include "foundation/InputGuards.h"
#include "foundation/ModuleBuffers.h"

int pDec::pDecrypt(const char* in, const int* length, char** out) {
  return Guarded("pDec::pDecrypt", [&] {
    if (!CheckInputA(in, length) || out == nullptr) return -1;
    const int n = *length;
    auto* bytes = reinterpret_cast<unsigned char*>(NewBuffer<char>(static_cast<size_t>(n) * 3 / 2));
    int written = 0;
    unsigned char group[4];
    int filled = 0;
    for (int i = 0; i < n && in[i] != '='; ++i) {
      group[filled++] = Base64Value(in[i]);
      if (filled == 4) {
        Decode4To3(group, bytes + written);
        written += 3;
        filled = 0;
      }
    }
    if (filled > 0) {
      for (int k = filled; k < 4; ++k) group[k] = Base64Value('\0');
      unsigned char last[3];
      Decode4To3(group, last);
      // A partial group keeps one byte fewer than its characters: "TWE" keeps two bytes, and one
      // lone character keeps none.
      for (int k = 0; k < filled - 1; ++k) bytes[written++] = last[k];
    }
    bytes[written] = 0;
    if (bytes[0] == 0) return -1;
    *out = reinterpret_cast<char*>(bytes);
    return written;
  });
}
