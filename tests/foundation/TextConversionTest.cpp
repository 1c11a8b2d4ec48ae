#include <gtest/gtest.h>

#include "foundation/TextConversion.h"
#include "support/ScopedCodePage.h"

TEST(TextConversionTest, RoundTripsBetweenTheThreeForms) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87 ok \xF0\x9F\x98\x80";
  const std::u16string wide = u"\u4E2D\u6587 ok \U0001F600";
  EXPECT_EQ(Utf8ToUnicode(utf8), wide);
  EXPECT_EQ(UnicodeToUtf8(wide), utf8);
  EXPECT_EQ(Utf8ToAnsi(utf8), utf8);  // the default ANSI page is UTF-8
  EXPECT_EQ(AnsiToUtf8(utf8), utf8);
  EXPECT_EQ(AnsiToUnicode(utf8), wide);
  EXPECT_EQ(UnicodeToAnsi(wide), utf8);
  EXPECT_EQ(ToAnsiString(wide), utf8);
}

TEST(TextConversionTest, EmptyInputAndInnerZeros) {
  EXPECT_EQ(Utf8ToUnicode(""), u"");
  EXPECT_EQ(UnicodeToAnsi(u""), "");
  EXPECT_EQ(AnsiToUtf8(""), "");
  EXPECT_EQ(Utf8ToUnicode(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(UnicodeToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(ToAnsiString(std::u16string(u"x\0y", 3)), "x");
}

TEST(TextConversionTest, AnsiMeansTheThreadPageAndToAnsiStringTheSystemPage) {
  ScopedCodePage gbk(936);
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "\xD6\xD0");
  EXPECT_EQ(TryUtf8ToAnsi("\xE4\xB8\xAD"), "\xD6\xD0");
  EXPECT_EQ(AnsiToUtf8("\xD6\xD0"), "\xE4\xB8\xAD");
  EXPECT_EQ(UnicodeToAnsi(u"\u4E2D"), "\xD6\xD0");
  EXPECT_EQ(ToAnsiString(u"\u4E2D"), "\xE4\xB8\xAD");
  // A character GBK lacks is replaced, not reported.
  EXPECT_EQ(Utf8ToAnsi("a\xE0\xB8\x81z"), "a?z");
}

TEST(TextConversionTest, FailingConversionsRaiseOrGiveEmptyResults) {
  ScopedCodePage unknown(12345, 12345);
  try {
    UnicodeToAnsi(u"abc");
    FAIL() << "no exception";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "Error in conversion.");
  }
  EXPECT_THROW(Utf8ToAnsi("abc"), std::exception);
  EXPECT_EQ(TryUtf8ToAnsi("abc"), std::nullopt);
  EXPECT_EQ(AnsiToUnicode("abc"), u"");
  EXPECT_EQ(AnsiToUtf8("abc"), "");
  EXPECT_EQ(ToAnsiString(u"abc"), "");
}

// Into the UTF-8 page, well-formed text is taken as it stands: the result must be the one the
// way through UTF-16 gives, for well-formed and ill-formed input alike.
TEST(TextConversionTest, Utf8IntoTheUtf8PageMatchesTheWayThroughUtf16) {
  const std::string cases[] = {
      "plain",
      "\xC2\xA5"
      "19.90 \xE5\x95\x86\xE5\x93\x81 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
      std::string("cut\0here", 8),
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // an encoded surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",  //
      "\xE5\x95",          // cut short
      "\x80 lone continuation",
      "\xFF\xFE",
  };
  for (const std::string& text : cases)
    EXPECT_EQ(Utf8ToAnsi(text), UnicodeToAnsi(Utf8ToUnicode(text))) << testing::PrintToString(text);
}

TEST(TextConversionTest, LeadingAnsiCharactersCutsOnACharacterBoundaryOfTheThreadPage) {
  // "中" is two bytes in GBK and three in UTF-8, the emoji a surrogate pair and four bytes.
  const std::string mixed =
      "a\xE4\xB8\xAD"
      "b\xF0\x9F\x98\x80"
      "c";
  struct Case {
    UINT page;
    std::size_t count;
    std::string expected;  // UTF-8
  } cases[] = {
      {65001, 0, ""},
      {65001, 2, "a\xE4\xB8\xAD"},
      {65001, 4,
       "a\xE4\xB8\xAD"
       "b\xF0\x9F\x98\x80"},
      {65001, 5, mixed},
      {65001, 50, mixed},
      {936, 1, "a"},
      {936, 2, "a\xE4\xB8\xAD"},
      {936, 3,
       "a\xE4\xB8\xAD"
       "b"},
  };
  for (const Case& c : cases) {
    ScopedCodePage page(c.page);
    const std::string ansi = c.page == 936 ? Utf8ToAnsi(
                                                 "a\xE4\xB8\xAD"
                                                 "bc")
                                           : mixed;
    EXPECT_EQ(LeadingAnsiCharacters(ansi, c.count), Utf8ToAnsi(c.expected))
        << c.page << ", " << c.count;
  }
  // Four million characters cost no more than the first few.
  ScopedCodePage gbk(936);
  std::string longName;
  for (int i = 0; i < 2000000; ++i)
    longName +=
        "\xD6\xD0"
        "a";
  EXPECT_EQ(LeadingAnsiCharacters(longName, 3),
            "\xD6\xD0"
            "a\xD6\xD0");
}
