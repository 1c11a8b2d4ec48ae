#include <gtest/gtest.h>

#include <cstdint>

#include "replies/GoodsPrice.h"
#include "support/ScopedCodePage.h"

namespace {

TEST(GoodsPriceTest, HundredthsBecomeYuanWithTwoDecimals) {
  const struct {
    std::uint32_t amount;
    const char* text;
  } cases[] = {{1990, "¥19.90"}, {2990, "¥29.90"},   {5, "¥0.05"},
               {0, "¥0.00"},     {12900, "¥129.00"}, {2147483647u, "¥21474836.47"}};
  for (const auto& c : cases) EXPECT_EQ(FormatPrice(c.amount), c.text) << c.amount;
  // The sign follows the thread's page: GBK has no yen sign of this code point.
  {
    ScopedCodePage gbk(936, 936);
    EXPECT_EQ(FormatPrice(1990), "?19.90");
  }
  EXPECT_EQ(FormatPrice(1990), "¥19.90");
}

}  // namespace
