/*
 * Tests the Base64 encoder and decoder through their narrow and wide C exports, through the class
 * wrappers and through the dynamic symbol table. The helpers EncodeA and DecodeA pack each call's
 * return value together with its output. Among the rules checked are padding with "=", decoding
 * that stops at the first "=", failure on a zero byte or on bad arguments, the wide call's choice
 * between UTF-8 and low bytes, and earlier output buffers that stay valid.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/Base64Exports.h"
#include "foundation/Base64Steps.h"
#include "foundation/myBase64_Ansi.h"
#include "foundation/myBase64_Unicode.h"

namespace {

// result is the call's return value: the output length, or -1 on failure.
struct Coded {
  int result;
  std::string text;
};

Coded EncodeA(const std::string& bytes) {
  char* out = nullptr;
  const int result = b64_EncryptA(bytes.data(), static_cast<int>(bytes.size()), &out);
  // "(unset)" stands for an output pointer the call left null, so the test can tell it apart from
  // an empty result.
  return {result, out ? std::string(out) : "(unset)"};
}

Coded DecodeA(const std::string& text) {
  char* out = nullptr;
  const int result = b64_DecryptA(text.data(), static_cast<int>(text.size()), &out);
  // The decoded bytes are copied by length, so an embedded byte would survive; on failure nothing
  // is copied.
  return {result, out ? std::string(out, result > 0 ? result : 0) : "(unset)"};
}

}  // namespace

TEST(Base64Test, EncodesGroupsAndFillsTheLastWithEquals) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"abc", "YWJj"},        {"ab", "YWI="},           {"a", "YQ=="},
      {"abcdef", "YWJjZGVm"}, {"\xFF\xFE\xFD", "//79"},
  };
  for (const auto& c : cases) {
    const Coded coded = EncodeA(c.bytes);
    // The result counts characters; for example "ab" is one group "YWI=" of 4 characters, padding
    // included.
    EXPECT_EQ(coded.result, static_cast<int>(c.text.size())) << c.bytes;
    EXPECT_EQ(coded.text, c.text);
  }
}

TEST(Base64Test, DecodesUpToTheFirstEqualsCountingForeignBytes) {
  const struct {
    std::string text;
    int result;
    std::string bytes;
  } cases[] = {
      {"YWJj", 3, "abc"},      {"YWI", 2, "ab"},     {"YWI=", 2, "ab"}, {"YQ", 1, "a"},
      {"YQ==", 1, "a"},        {"YQ==YWJj", 1, "a"},  // nothing after the first "="
      {"YWJjYQ", 4, "abca"},   {"Y", -1, "(unset)"},  // a lone character adds no byte
      {"AAAA", -1, "(unset)"},                        // three zero bytes
      {"AGJj", -1, "(unset)"},                        // begins with a zero byte
  };
  for (const auto& c : cases) {
    const Coded decoded = DecodeA(c.text);
    EXPECT_EQ(decoded.result, c.result) << c.text;
    EXPECT_EQ(decoded.text, c.bytes) << c.text;
  }
  // The newline maps to 255 rather than being skipped, so "YW\nJj" still gives 3 bytes, but
  // different ones.
  const Coded broken = DecodeA("YW\nJj");  // the break is a character of value 255
  EXPECT_EQ(broken.result, 3);
  EXPECT_NE(broken.text, "abc");
}

TEST(Base64Test, MapsEveryByteAndRoundTripsAll255NonZeroValues) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const char* at = ch ? std::strchr(kBase64Alphabet, ch) : nullptr;
    // Base64Value gives a character's index in the alphabet, and 255 for any character outside it,
    // zero included.
    EXPECT_EQ(Base64Value(ch), at ? at - kBase64Alphabet : 255) << c;
  }
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  const Coded coded = EncodeA(all);
  // 255 bytes make 85 full groups, so 85 × 4 = 340 characters with no padding; substr(332) is the
  // last group pair.
  EXPECT_EQ(coded.result, 340);
  EXPECT_EQ(coded.text.substr(0, 8), "AQIDBAUG");
  EXPECT_EQ(coded.text.substr(332), "+vv8/f7/");
  const Coded back = DecodeA(coded.text);
  EXPECT_EQ(back.result, 255);
  EXPECT_EQ(back.text, all);
}

TEST(Base64Test, WideTextGoesAsUtf8OrAsLowBytes) {
  char16_t* out = nullptr;
  EXPECT_EQ(b64_EncryptW(u"\u00E9", 1, &out, 1), 4);
  EXPECT_EQ(std::u16string(out), u"w6k=");
  EXPECT_EQ(b64_EncryptW(u"\u00E9", 1, &out, 0), 4);
  EXPECT_EQ(std::u16string(out), u"6Q==");
  // The utf8 flag is tested only by its low byte, so 0x100 behaves like 0.
  EXPECT_EQ(b64_EncryptW(u"\u00E9", 1, &out, 0x100), 4);  // only the low byte of utf8 counts
  EXPECT_EQ(std::u16string(out), u"6Q==");

  EXPECT_EQ(b64_DecryptW(u"w6k=", 4, &out, 1), 1);
  EXPECT_EQ(std::u16string(out), u"\u00E9");
  EXPECT_EQ(b64_DecryptW(u"w6k=", 4, &out, 0), 2);
  EXPECT_EQ(std::u16string(out), u"\u00C3\u00A9");

  // Without utf8, U+0100's low byte is zero: the bytes fail the encoder and *out is cleared.
  out = reinterpret_cast<char16_t*>(&out);
  // out was set to a non-null value first, so clearing it to null is visible.
  EXPECT_EQ(b64_EncryptW(u"\u0100", 1, &out, 0), -1);
  EXPECT_EQ(out, nullptr);
  // Decoded bytes with a zero inside make no text.
  EXPECT_EQ(b64_DecryptW(u"YQBi", 4, &out, 1), -1);
}

// Each of these calls has either a length that does not fit its text or a null argument, and each
// must leave the output pointers null.
TEST(Base64Test, BadArgumentsFailWithoutTouchingTheOutput) {
  char* narrow = nullptr;
  char16_t* wide = nullptr;
  EXPECT_EQ(b64_EncryptA("abc", 4, &narrow), -1);
  EXPECT_EQ(b64_EncryptA("abc", 0, &narrow), -1);
  EXPECT_EQ(b64_DecryptA(nullptr, 3, &narrow), -1);
  EXPECT_EQ(b64_DecryptA("YWJj", 4, nullptr), -1);
  EXPECT_EQ(b64_EncryptW(u"ab", 3, &wide, 1), -1);
  EXPECT_EQ(b64_DecryptW(u"YWJj", -1, &wide, 1), -1);
  EXPECT_EQ(narrow, nullptr);
  EXPECT_EQ(wide, nullptr);

  int length = 3;
  // The wrappers take the length by pointer and do not change it.
  EXPECT_EQ(myBase64_Ansi().pEncrypt("abc", &length, &narrow), 4);
  EXPECT_EQ(myBase64_Unicode().pEncrypt(u"abc", &length, &wide, true), 4);
  EXPECT_EQ(length, 3);
  const std::string first = narrow;
  b64_EncryptA("xyz", 3, &narrow);
  // first copied the text before the next call, and the check shows that copy was not disturbed.
  EXPECT_EQ(first, "YWJj");  // an earlier buffer stays valid
}

TEST(Base64Test, TheEightNamesAreInTheDynamicSymbolTable) {
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  using WideFn = int (*)(const char16_t*, int, char16_t**, int);
  using NarrowFn = int (*)(const char*, int, char**);
  // ELF reads "name@version": the decorated twins are found with dlvsym.
  const auto encW = reinterpret_cast<WideFn>(dlsym(self, "b64_EncryptW"));
  const auto decW = reinterpret_cast<WideFn>(dlsym(self, "b64_DecryptW"));
  const auto encA = reinterpret_cast<NarrowFn>(dlsym(self, "b64_EncryptA"));
  const auto decA = reinterpret_cast<NarrowFn>(dlsym(self, "b64_DecryptA"));
  // The twins are looked up under their own version names; plain dlsym would not find a versioned
  // name.
  const auto encWTwin = reinterpret_cast<WideFn>(dlvsym(self, "_b64EncryptW", "16"));
  const auto decWTwin = reinterpret_cast<WideFn>(dlvsym(self, "_b64DecryptW", "16"));
  const auto encATwin = reinterpret_cast<NarrowFn>(dlvsym(self, "_b64EncryptA", "12"));
  const auto decATwin = reinterpret_cast<NarrowFn>(dlvsym(self, "_b64DecryptA", "12"));
  // All eight must be present before any of them is called.
  for (void* fn : {(void*)encW, (void*)decW, (void*)encA, (void*)decA, (void*)encWTwin,
                   (void*)decWTwin, (void*)encATwin, (void*)decATwin}) {
    ASSERT_NE(fn, nullptr);
  }
  char16_t* wide = nullptr;
  char* narrow = nullptr;
  EXPECT_EQ(encW(u"abc", 3, &wide, 1), 4);
  EXPECT_EQ(std::u16string(wide), u"YWJj");
  EXPECT_EQ(encWTwin(u"ab", 2, &wide, 1), 4);
  EXPECT_EQ(std::u16string(wide), u"YWI=");
  EXPECT_EQ(decW(u"YWJj", 4, &wide, 1), 3);
  EXPECT_EQ(decWTwin(u"YWI=", 4, &wide, 0), 2);
  EXPECT_EQ(std::u16string(wide), u"ab");
  EXPECT_EQ(encA("a", 1, &narrow), 4);
  EXPECT_STREQ(narrow, "YQ==");
  EXPECT_EQ(encATwin("abc", 3, &narrow), 4);
  EXPECT_EQ(decA("YQ==", 4, &narrow), 1);
  EXPECT_STREQ(narrow, "a");
  EXPECT_EQ(decATwin("YWJj", 4, &narrow), 3);
  EXPECT_STREQ(narrow, "abc");
  // dlclose balances the dlopen of the program itself.
  dlclose(self);
}
