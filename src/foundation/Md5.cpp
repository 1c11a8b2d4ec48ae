/*
 * Computes MD5 in three calls. Md5Init sets the state, Md5Update gathers bytes into a 64-byte
 * buffer and transforms each full block, and Md5Final pads, appends the bit length and writes the
 * 16-byte digest. Md5Transform mixes one block of sixteen words into the state. Both Md5Hex forms
 * run this sequence over a whole input and print the digest as 32 lower-case hex digits.
 */
#include "foundation/Md5.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n is always between 4 and 23 here, so neither shift reaches 32.
std::uint32_t Rotate(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Little-endian: the bytes 01 02 03 04 become the word 0x04030201.
void Decode(const std::uint8_t* bytes, std::uint32_t words[], int count) {
  for (int i = 0; i < count; ++i) {
    words[i] = std::uint32_t{bytes[4 * i]} | (std::uint32_t{bytes[4 * i + 1]} << 8) |
               (std::uint32_t{bytes[4 * i + 2]} << 16) | (std::uint32_t{bytes[4 * i + 3]} << 24);
  }
}

}  // namespace

void Md5Init(Md5Context* context) {
  context->bitCount[0] = context->bitCount[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void Md5Transform(std::uint32_t state[4], const std::uint32_t block[16]) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Four rounds of sixteen steps. Each round has its own mixing function f and its own order g of
  // message words; for example, step 17 in round 1 reads word (5*17+1)%16 = 6.
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int g;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    const std::uint32_t next = b + Rotate(a + f + kSines[i] + block[g], kShifts[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // The block's result is added to the state it started from rather than replacing it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void Md5Update(Md5Context* context, const std::uint8_t* data, unsigned int count) {
  // index is the number of bytes already buffered, which is the byte length modulo 64.
  unsigned int index = (context->bitCount[0] >> 3) & 0x3F;
  // Bits carry into the high word. A piece of 2^30 bytes adds 0 to the low word (2^33 truncates to
  // 0) and 2 to the high word, which is 2^33 bits in all.
  const std::uint32_t bits = count << 3;
  context->bitCount[0] += bits;
  if (context->bitCount[0] < bits) ++context->bitCount[1];
  context->bitCount[1] += count >> 29;
  for (unsigned int i = 0; i < count; ++i) {
    context->buffer[index++] = data[i];
    if (index == 64) {
      std::uint32_t block[16];
      Decode(context->buffer, block, 16);
      Md5Transform(context->state, block);
      index = 0;
    }
  }
}

void Md5Final(Md5Context* context) {
  // The length is taken before padding, because Md5Update adds the padding to it.
  const std::uint32_t bits[2] = {context->bitCount[0], context->bitCount[1]};
  const unsigned int index = (context->bitCount[0] >> 3) & 0x3F;
  static const std::uint8_t padding[64] = {0x80};
  // Pads with 0x80 and zeros up to 56 bytes modulo 64, leaving room for the 8-byte length. Index
  // 10 adds 46 bytes; index 60 adds 60 to reach 120.
  Md5Update(context, padding, index < 56 ? 56 - index : 120 - index);
  std::uint32_t block[16];
  // After padding the buffer holds exactly 56 bytes, or 14 words; the last two words are the bit
  // count, low word first.
  Decode(context->buffer, block, 14);
  block[14] = bits[0];
  block[15] = bits[1];
  Md5Transform(context->state, block);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      context->digest[4 * i + j] = static_cast<std::uint8_t>(context->state[i] >> (8 * j));
  }
}

namespace {

constexpr std::size_t kHexDigits = 32;

// The digest of `count` bytes as hex digits into text, which holds kHexDigits + 1 characters.
void WriteHexDigest(const std::uint8_t* data, std::size_t count, char* text) {
  Md5Context context;
  Md5Init(&context);
  // Md5Update counts in unsigned int; a longer message goes in pieces.
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t at = 0; at < count; at += kPiece)
    Md5Update(&context, data + at, static_cast<unsigned int>(std::min(kPiece, count - at)));
  Md5Final(&context);
  // Each call writes two digits and a zero, so the final zero lands in the 33rd byte of text.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
}

}  // namespace

char* Md5Hex(const std::uint8_t* data, std::int32_t count) {
  if (count < 0) return nullptr;
  char* text = static_cast<char*>(std::calloc(kHexDigits + 1, 1));
  if (text == nullptr) return nullptr;
  WriteHexDigest(data, static_cast<std::size_t>(count), text);
  return text;
}

std::string Md5Hex(std::string_view bytes) {
  char text[kHexDigits + 1] = {};
  WriteHexDigest(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), text);
  return std::string(text, kHexDigits);
}
