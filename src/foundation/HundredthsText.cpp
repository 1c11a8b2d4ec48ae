/*
 * Formats a signed count of hundredths as whole digits, a point and two digits, using integer
 * arithmetic only.
 */
#include "HundredthsText.h"

#include <charconv>

std::string HundredthsText(std::int64_t hundredths) {
  // Unsigned, so that the magnitude of the smallest value does not overflow.
  const std::uint64_t magnitude = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths)
                                                 : static_cast<std::uint64_t>(hundredths);
  char whole[24];
  // 24 characters hold the 20 digits of the largest 64-bit unsigned value.
  char* end = std::to_chars(whole, whole + sizeof whole, magnitude / 100).ptr;
  const unsigned cents = static_cast<unsigned>(magnitude % 100);
  std::string text = hundredths < 0 ? "-" : "";
  text.append(whole, end);
  text += '.';
  text += static_cast<char>('0' + cents / 10);
  text += static_cast<char>('0' + cents % 10);
  return text;
}
