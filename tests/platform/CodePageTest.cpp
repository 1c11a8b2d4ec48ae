/*
 * Tests the code-page conversions shaped like their Win32 namesakes. It covers the size query and
 * the -1 length, error codes for small buffers and bad arguments, and UTF-8 decoding and encoding
 * with U+FFFD replacement. It also covers ANSI pages that follow a scoped thread setting, and
 * substitution in legacy pages. Widen and Narrow use the two-call pattern: they ask for the size
 * with no buffer, then convert into a string of exactly that size.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/ScopedCodePage.h"
#include "win32/CodePage.h"
#include "win32/LastError.h"

namespace {

std::u16string Widen(UINT page, const std::string& bytes) {
  int n = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(n, u'\0');
  EXPECT_EQ(
      MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

std::string Narrow(UINT page, const std::u16string& text, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, usedDefault);
  std::string out(n, '\0');
  EXPECT_EQ(WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                                nullptr, usedDefault),
            n);
  return out;
}

}  // namespace

TEST(CodePageTest, LengthMinusOneCountsTheZeroAndNullBufferAsksForTheSize) {
  // With length -1 the terminating zero is converted and counted. "ab" plus a two-byte letter is
  // three characters and the zero, giving 4. In UTF-8 that is four bytes and the zero, giving 5,
  // and an empty string still counts 1.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\xC3\xA9", -1, nullptr, 0), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"ab\u00E9", -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "", -1, nullptr, 0), 1);

  char16_t wide[4];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\xC3\xA9", -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"ab\u00E9");
  char narrow[5];
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"ab\u00E9", -1, narrow, 5, nullptr, nullptr), 5);
  EXPECT_STREQ(narrow, "ab\xC3\xA9");
}

TEST(CodePageTest, RefusesTooSmallBuffersAndInvalidArguments) {
  char16_t wide[3];
  // Three wide slots leave no room for the zero that -1 implies. The call returns 0 with
  // ERROR_INSUFFICIENT_BUFFER and does not truncate.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[2];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, narrow, 2, nullptr, nullptr), 0);
  // A null source, a zero length, and a used-default flag passed with UTF-8 each fail with 0.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, nullptr, 0), 0);
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, nullptr, &used), 0);
  // An unknown page number fails with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Each ill-formed unit becomes its own U+FFFD. Overlong and encoded-surrogate forms are rejected
// byte by byte, while a truncated form gives one replacement. An embedded zero passes through
// because an explicit length is given.
TEST(CodePageTest, Utf8DecodingReplacesEachInvalidSequence) {
  struct Case {
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"\xF0\x9F\x98\x80", u"\U0001F600"},      // surrogate pair
      {"a\x80z", u"a\uFFFDz"},                  // stray continuation
      {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xE4\xB8", u"\uFFFD"},                  // truncated form
      {"\xE4\xB8x", u"\uFFFDx"},                // form cut by an ASCII byte
      {"\xF5\x80", u"\uFFFD\uFFFD"},            // beyond U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Widen(CP_UTF8, c.bytes), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(CodePageTest, Utf8EncodingJoinsPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(Narrow(CP_UTF8, u"\U0001F600\u4E2D"), "\xF0\x9F\x98\x80\xE4\xB8\xAD");
  // A lone high or low surrogate encodes as the three-byte replacement character, and following
  // text is kept.
  EXPECT_EQ(Narrow(CP_UTF8, std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Narrow(CP_UTF8, std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(CodePageTest, AnsiPagesFollowTheSettingsAndLegacyPagesUseIconv) {
  // Both ANSI pages start as UTF-8. ScopedCodePage changes only CP_THREAD_ACP, and only for its
  // scope, so CP_ACP stays UTF-8 inside it and the thread page is UTF-8 again after it.
  EXPECT_EQ(GetACP(), CP_UTF8);
  EXPECT_EQ(GetThreadAnsiCodePage(), CP_UTF8);
  EXPECT_EQ(Widen(CP_ACP, "\xE4\xB8\xAD"), u"\u4E2D");
  {
    ScopedCodePage gbk(936);
    EXPECT_EQ(Widen(CP_THREAD_ACP, "\xD6\xD0"), u"\u4E2D");
    EXPECT_EQ(Widen(CP_ACP, "\xE4\xB8\xAD"), u"\u4E2D");
    EXPECT_EQ(Narrow(CP_THREAD_ACP, u"\u4E2Da"),
              "\xD6\xD0"
              "a");
  }
  EXPECT_EQ(Widen(CP_THREAD_ACP, "\xE4\xB8\xAD"), u"\u4E2D");
}

TEST(CodePageTest, LegacyPagesSubstituteWhatTheyLack) {
  BOOL used = FALSE;
  // Each character the page lacks becomes one '?', and a surrogate pair counts as one character.
  // usedDefault reports the substitution and is reset to FALSE when none happened.
  EXPECT_EQ(Narrow(1252, u"a\u4E2D\U0001F600b", &used), "a??b");
  EXPECT_TRUE(used);
  used = TRUE;
  EXPECT_EQ(Narrow(1252, u"caf\u00E9", &used), "caf\xE9");
  EXPECT_FALSE(used);

  char out[8] = {};
  // The caller's default character replaces '?'. The -1 length counts the zero, giving 3.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"x\u4E2D", -1, out, 8, "#", nullptr), 3);
  EXPECT_STREQ(out, "x#");
  EXPECT_EQ(Widen(936, "\xD6"), u"\uFFFD");  // a lead byte without its trail
}
