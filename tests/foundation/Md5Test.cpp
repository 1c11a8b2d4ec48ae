/*
 * Checks that three forms of MD5 agree: Md5Hex on a pointer and count, whose result is freed here
 * with std::free; Md5Hex on a string_view; and a context fed in pieces. Known digests cover short
 * texts and lengths around the padding limit of a block, and a zero count hashes the empty message
 * while a negative count gives null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/Md5.h"

namespace {

// The block form's digest, which the text form must match.
std::string Hex(const std::string& text) {
  std::unique_ptr<char, decltype(&std::free)> hex(
      Md5Hex(reinterpret_cast<const std::uint8_t*>(text.data()),
             static_cast<std::int32_t>(text.size())),
      &std::free);
  // A null result becomes "(null)", which no digest equals, so the comparison fails instead of
  // reading through null.
  const std::string digest = hex ? hex.get() : "(null)";
  // Every text passed in is also hashed by the string_view form, which must give the same digest.
  EXPECT_EQ(Md5Hex(std::string_view(text)), digest) << "the text form";
  return digest;
}

std::string Pieces(const std::string& text, size_t piece) {
  Md5Context context;
  Md5Init(&context);
  for (size_t at = 0; at < text.size(); at += piece) {
    // The last chunk takes what remains: 65 bytes in pieces of 64 go in as 64 and then 1.
    const size_t n = std::min(piece, text.size() - at);
    Md5Update(&context, reinterpret_cast<const std::uint8_t*>(text.data() + at),
              static_cast<unsigned>(n));
  }
  Md5Final(&context);
  char hex[33];
  // Each snprintf writes two hex digits and a zero that the next call overwrites; 16 bytes fill 32
  // characters and the final zero takes the 33rd.
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
  return hex;
}

}  // namespace

TEST(Md5Test, GivesTheDigestsOfRfc1321) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : vectors) EXPECT_EQ(Hex(text), digest) << text;
}

TEST(Md5Test, PaddingBoundariesAndPiecesAgree) {
  // Digests of n bytes of 'a', from coreutils' md5sum.
  const std::pair<size_t, std::string> lengths[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},
  };
  // With the 0x80 marker and the 8-byte length, 55 bytes fill one 64-byte block exactly, while 56
  // to 63 bytes spill into a second.
  for (const auto& [n, digest] : lengths) {
    const std::string text(n, 'a');
    EXPECT_EQ(Hex(text), digest) << n;
    for (size_t piece : {1, 7, 63, 64})
      EXPECT_EQ(Pieces(text, piece), digest) << n << " in pieces of " << piece;
  }
  // A zero byte inside the text is hashed like any other byte, not taken as the end.
  EXPECT_EQ(Hex(std::string("a\0b", 3)), Pieces(std::string("a\0b", 3), 1));
  EXPECT_NE(Hex(std::string("a\0b", 3)), Hex("a"));
}

TEST(Md5Test, ZeroCountIsTheEmptyMessageAndNegativeCountsAreRefused) {
  std::unique_ptr<char, decltype(&std::free)> empty(Md5Hex(nullptr, 0), &std::free);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty.get(), "d41d8cd98f00b204e9800998ecf8427e");
  const std::uint8_t byte = 'x';
  EXPECT_EQ(Md5Hex(&byte, -1), nullptr);
}
