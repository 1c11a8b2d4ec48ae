// The price text of the goods page.

#include <cstdio>

#include "CGoodsPage.h"
#include "foundation/TextConversion.h"
#include "win32/CodePage.h"

std::string CGoodsPage::FormatPrice(std::uint32_t amount) {
  // The yen sign in the thread's page, converted once a page; the digits are ASCII in every
  // ANSI page. The amount is read as signed, as the price was always shown, and whole
  // hundredths give the digits of "%.2f" exactly, without the process locale's decimal mark.
  thread_local UINT signPage = 0;
  thread_local std::string sign;
  if (sign.empty() || signPage != GetThreadAnsiCodePage()) {
    signPage = GetThreadAnsiCodePage();
    sign = UnicodeToAnsi(u"\u00A5");
  }
  const std::int64_t hundredths = static_cast<std::int32_t>(amount);
  const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%s%lld.%02lld", hundredths < 0 ? "-" : "",
                static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
  return sign + digits;
}
