#pragma once
// The MD5 message digest of RFC 1321, and its lower-case hexadecimal text.

#include <cstdint>
#include <string>
#include <string_view>

struct Md5Context {
  std::uint32_t bitCount[2];  // message length in bits modulo 2^64, low word first
  std::uint32_t state[4];     // A, B, C, D
  std::uint8_t buffer[64];    // input not yet transformed
  std::uint8_t digest[16];    // the result, written by Md5Final
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const std::uint8_t* data, unsigned int count);
void Md5Final(Md5Context* context);
void Md5Transform(std::uint32_t state[4], const std::uint32_t block[16]);

// The digest of `count` bytes as 32 hex digits in a malloc'ed block that the caller frees; null
// when the block cannot be allocated or the count is negative.
char* Md5Hex(const std::uint8_t* data, std::int32_t count);
// The same for a byte string, every byte of it (zero bytes too), as a text of its own.
std::string Md5Hex(std::string_view bytes);
