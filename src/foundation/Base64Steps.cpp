/*
 * Base64 on one group: three bytes split into four 6-bit indices into kBase64Alphabet, four such
 * values joined back into three bytes, and one character mapped to its index.
 */
#include "foundation/Base64Steps.h"

const char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void Encode3To4(const unsigned char in[3], unsigned char out[4]) {
  out[0] = static_cast<unsigned char>(in[0] >> 2);
  // "Man" (0x4D 0x61 0x6E) gives 19, 22, 5, 46, which the alphabet spells "TWFu".
  out[1] = static_cast<unsigned char>(((in[0] & 0x03) << 4) + (in[1] >> 4));
  out[2] = static_cast<unsigned char>(((in[1] & 0x0F) << 2) + (in[2] >> 6));
  out[3] = static_cast<unsigned char>(in[2] & 0x3F);
}

void Decode4To3(const unsigned char in[4], unsigned char out[3]) {
  out[0] = static_cast<unsigned char>((in[0] << 2) + ((in[1] & 0x30) >> 4));
  out[1] = static_cast<unsigned char>(((in[1] & 0x0F) << 4) + ((in[2] & 0x3C) >> 2));
  out[2] = static_cast<unsigned char>(((in[2] & 0x03) << 6) + in[3]);
}

unsigned char Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  // The '=' padding character also maps here.
  return 255;
}
