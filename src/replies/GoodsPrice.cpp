#include "GoodsPrice.h"

#include "foundation/HundredthsText.h"
#include "foundation/TextConversion.h"
#include "win32/CodePage.h"

std::string FormatPrice(std::uint32_t amount) {
  // The yen sign in the thread's page, converted once a page; the digits are ASCII in every
  // ANSI page.
  thread_local UINT signPage = 0;
  thread_local std::string sign;
  if (sign.empty() || signPage != GetThreadAnsiCodePage()) {
    signPage = GetThreadAnsiCodePage();
    sign = UnicodeToAnsi(u"\u00A5");
  }
  return sign + HundredthsText(static_cast<std::int32_t>(amount));
}
