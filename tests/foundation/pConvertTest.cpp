/*
 * Tests the hand-written conversions of pConvert between UTF-8, UTF-16 and byte strings, along
 * with the input guards, the myGarbage registry and Guarded. Output buffers are recorded in the
 * registry rather than freed by the caller, and each one prints a "SetNews 0x" line to stdout.
 * Counting those lines shows how many buffers were made, and an empty stdout shows that none were.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "foundation/InputGuards.h"
#include "foundation/ModuleBuffers.h"
#include "foundation/pConvert.h"

namespace {

int CountSetNews(const std::string& out) {
  int n = 0;
  for (size_t at = out.find("SetNews 0x"); at != std::string::npos;
       at = out.find("SetNews 0x", at + 1))
    ++n;
  return n;
}

struct Decoded {
  int result;
  std::u16string units;
};

Decoded Decode(const std::string& bytes, int length) {
  char16_t* out = nullptr;
  const int result = pConvert().pToUtf16(bytes.data(), &length, &out);
  // The copy stops at the first zero unit, so the overlong zero in "A\xC0\x80" "B" hides the B.
  return {result, out ? std::u16string(out) : std::u16string()};
}

}  // namespace

TEST(pConvertTest, DecodesUtf8ByHandTruncatingTo16Bits) {
  const struct {
    std::string bytes;
    int result;
    std::u16string units;
  } cases[] = {
      {"\xC3\xA9", 1, u"\u00E9"},
      {"\xF0\x9F\x98\x80", 1, u"\uF600"},  // U+1F600 keeps its low 16 bits
      {"\xA9", 1, u"\uFFA9"},              // a stray continuation, sign-extended
      {"A\xC0\x80"
       "B",
       1, u"A"},  // the overlong zero ends the text
      {"\xE4\xB8\xAD"
       "a",
       2, u"\u4E2Da"},
      {"\xC3\x41", 1, u"\u00C1"},                  // continuations are not checked
      {"\xFC\x84\x80\x80\x80\x81", 1, u"\u0001"},  // six-byte form: 0x4000001
      {"\xC0\x80", -1, u""},                       // nothing before the zero unit
  };
  // The result counts the units before the first zero unit: two for "\xE4\xB8\xAD" "a", one for a
  // single decoded character, and -1 when the zero comes first.
  for (const auto& c : cases) {
    const Decoded d = Decode(c.bytes, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(d.result, c.result) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.units, c.units) << testing::PrintToString(c.bytes);
  }
}

TEST(pConvertTest, AFormRunningPastTheInputGivesZeroAndItsBufferIsStillRecorded) {
  testing::internal::CaptureStdout();
  char16_t* out = nullptr;
  int length = 1;
  // A length of 1 cuts the two-byte form short, so pUtf8ToUnicode gives 0 and pToUtf16 gives -1.
  // Both calls still record a buffer, as the two SetNews lines show.
  EXPECT_EQ(pConvert().pUtf8ToUnicode("\xC3\xA9", &length, &out), 0);
  EXPECT_EQ(pConvert().pToUtf16("\xC3\xA9", &length, &out), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CountSetNews(testing::internal::GetCapturedStdout()), 2);
}

TEST(pConvertTest, EncodesUnitsOneByOne) {
  const struct {
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {u"A", "A"},
      {u"\u00E9", "\xC3\xA9"},
      {std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80"},  // a surrogate on its own
      {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},            // pairs are not combined
  };
  for (const auto& c : cases) {
    char* out = nullptr;
    int length = static_cast<int>(c.units.size());
    // The return is the byte count, and each unit is encoded alone, so the pair for U+1F600
    // becomes two three-byte forms, six bytes in all.
    EXPECT_EQ(pConvert().pToUtf8(c.units.data(), &length, &out), static_cast<int>(c.bytes.size()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), c.bytes);
  }
}

TEST(pConvertTest, NarrowsToTheLowByteAndWidensByteForByte) {
  char* narrow = nullptr;
  int length = 2;
  // Only the low byte of each unit is kept, so U+0100 gives a zero and U+4E2D gives 0x2D, followed
  // by a closing zero.
  EXPECT_EQ(pConvert().pWString2String(u"\u0100\u4E2D", &length, &narrow), 2);
  EXPECT_EQ(std::string(narrow, 3), std::string("\0\x2D\0", 3));
  char16_t* wide = nullptr;
  // Widening maps 0xFF to U+00FF without sign extension, unlike the stray 0xA9 that pToUtf16
  // turned into 0xFFA9.
  EXPECT_EQ(pConvert().pString2WString("\xFF"
                                       "a",
                                       &length, &wide),
            2);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"\u00FFa\0", 3));
}

TEST(pConvertTest, BadInputAllocatesNothing) {
  testing::internal::CaptureStdout();
  char* narrow = nullptr;
  char16_t* wide = nullptr;
  int tooLong = 4, zero = 0, negative = -1, one = 1;
  // A count past the zero of the text, a count of zero or less, or a null argument each gives -1
  // before any buffer is made.
  EXPECT_EQ(pConvert().pToUtf16("abc", &tooLong, &wide), -1);
  EXPECT_EQ(pConvert().pToUtf16("abc", &zero, &wide), -1);
  EXPECT_EQ(pConvert().pToUtf16("abc", &negative, &wide), -1);
  EXPECT_EQ(pConvert().pToUtf16(nullptr, &one, &wide), -1);
  EXPECT_EQ(pConvert().pToUtf16("abc", nullptr, &wide), -1);
  EXPECT_EQ(pConvert().pToUtf16("abc", &one, nullptr), -1);
  EXPECT_EQ(pConvert().pToUtf8(u"ab", &tooLong, &narrow), -1);
  EXPECT_EQ(pConvert().pWString2String(u"a\0b", &tooLong, &narrow), -1);
  EXPECT_EQ(pConvert().pString2WString("a", &one, nullptr), -1);
  EXPECT_EQ(pConvert().pUnicodeToUtf8({}, &narrow), -1);
  EXPECT_EQ(narrow, nullptr);
  EXPECT_EQ(wide, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(pConvertTest, GuardsAndRegistry) {
  int three = 3;
  EXPECT_TRUE(CheckInputA("abc", &three));
  EXPECT_FALSE(CheckInputA("ab", &three));
  EXPECT_TRUE(CheckInputW(u"abc", &three));
  // A zero inside the counted units fails the wide guard, just as a text shorter than the count
  // fails the narrow one.
  EXPECT_FALSE(CheckInputW(u"a\0c", &three));
  EXPECT_TRUE(CheckSequence(1, 2, 3));
  EXPECT_FALSE(CheckSequence(2, 2, 3));

  testing::internal::CaptureStdout();
  EXPECT_FALSE(SetNews(static_cast<char*>(nullptr)));
  EXPECT_FALSE(myGarbage::GetInstance()->AddWide(nullptr));
  EXPECT_EQ(myGarbage::GetInstance(), myGarbage::GetInstance());
  // Guarded turns an exception into -1 and prints the given name followed by the exception's text.
  EXPECT_EQ(Guarded("pConvert::pToUtf8", []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pConvert::pToUtf8: std::bad_alloc\n");
}
