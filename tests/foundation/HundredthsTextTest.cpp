/*
 * Checks that a signed count of hundredths prints as an optional minus, the whole units, a point
 * and exactly two digits, both in the default locale and under one whose decimal separator is a
 * comma.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "foundation/HundredthsText.h"
#include "support/CommaLocale.h"

namespace {

struct MoneyCase {
  std::int64_t hundredths;
  const char* text;
};

// The int64 minimum cannot be negated within int64, so its case holds the text to the right digits
// where a negated value would overflow.
constexpr MoneyCase kCases[] = {
    {0, "0.00"},
    {5, "0.05"},
    {-5, "-0.05"},
    {1234, "12.34"},
    {-1234, "-12.34"},
    {100, "1.00"},
    {std::numeric_limits<std::int32_t>::max(), "21474836.47"},
    {std::numeric_limits<std::int32_t>::min(), "-21474836.48"},
    {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
};

void ExpectEveryCase() {
  for (const MoneyCase& c : kCases) EXPECT_EQ(HundredthsText(c.hundredths), c.text) << c.hundredths;
}

TEST(HundredthsTextTest, TwoDecimalsAfterAPoint) { ExpectEveryCase(); }

// GTK sets the process locale from the environment; a comma locale must not reach the money.
TEST(HundredthsTextTest, TheSameUnderACommaLocale) {
  const ScopedCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma, nor localedef to make one";
  char printed[16];
  // Printing 12.34 with a comma proves the comma locale really governs formatting; without it, the
  // second run would only repeat the first.
  std::snprintf(printed, sizeof printed, "%.2f", 12.34);
  ASSERT_STREQ(printed, "12,34") << comma.Name() << " is in force";
  ExpectEveryCase();
}

}  // namespace
