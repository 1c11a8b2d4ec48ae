/*
 * Turns attribute strings from layout descriptions into values: colours as ARGB DWORDs,
 * rectangles, sizes, flags, integers and picture specs. Rectangles, sizes and integers share one
 * lenient number scanner, so each takes whatever numbers it finds and zero for the rest. Colours
 * and picture specs have their own checks.
 */
#include "Attributes.h"

#include <vector>

#include "UIText.h"

namespace DuiLib {

namespace {

// Reads signed decimal numbers separated by spaces or commas. A sign or other text with no digits
// still yields a 0 and skips to the next comma: "10, -20,x" gives {10, -20, 0}.
std::vector<int> ParseNumbers(std::u16string_view text) {
  std::vector<int> numbers;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u',')) ++i;
    if (i >= text.size()) break;
    bool negative = text[i] == u'-';
    if (negative || text[i] == u'+') ++i;
    long value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      // Once the value reaches a million, further digits are dropped so the result fits an int:
      // "12345678" gives 1234567.
      if (value < 1'000'000) value = value * 10 + (text[i] - u'0');
      ++i;
      digits = true;
    }
    numbers.push_back(static_cast<int>(negative ? -value : value));
    if (!digits)
      while (i < text.size() && text[i] != u',') ++i;
  }
  return numbers;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<DWORD> ParseColor(std::u16string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  // Six digits are RRGGBB and eight are AARRGGBB. "#FF8000" becomes 0xFFFF8000 through the opaque
  // alpha added at the end.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  DWORD value = 0;
  for (char16_t c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<DWORD>(digit);
  }
  return text.size() == 6 ? (value | 0xFF000000u) : value;
}

RECT ParseRect(std::u16string_view text) {
  std::vector<int> n = ParseNumbers(text);
  // Missing numbers are padded with zero and extra ones are ignored: "10,20" gives {10, 20, 0, 0}.
  n.resize(4, 0);
  return {n[0], n[1], n[2], n[3]};
}

SIZE ParseSize(std::u16string_view text) {
  std::vector<int> n = ParseNumbers(text);
  n.resize(2, 0);
  return {n[0], n[1]};
}

bool ParseBool(std::u16string_view text) {
  text = Trim(text);
  return text == u"true" || text == u"1" || text == u"TRUE" || text == u"True";
}

int ParseInt(std::u16string_view text) {
  std::vector<int> n = ParseNumbers(text);
  return n.empty() ? 0 : n[0];
}

ImageSpec ParseImageSpec(std::u16string_view text) {
  ImageSpec spec;
  // Only text with both an equals sign and a quote is read as key='value' pairs; anything else is
  // taken as the file name itself.
  if (text.find(u'=') == std::u16string_view::npos ||
      text.find(u'\'') == std::u16string_view::npos) {
    spec.file = ToUtf8(Trim(text));
    return spec;
  }
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find(u'=', i);
    if (eq == std::u16string_view::npos) break;
    std::u16string_view key = Trim(text.substr(i, eq - i));
    size_t open = text.find(u'\'', eq);
    if (open == std::u16string_view::npos) break;
    size_t close = text.find(u'\'', open + 1);
    // An unclosed quote takes the value to the end of the text. Keys other than file and dest are
    // skipped.
    if (close == std::u16string_view::npos) close = text.size();
    std::u16string_view value = text.substr(open + 1, close - open - 1);
    if (key == u"file") {
      spec.file = ToUtf8(value);
    } else if (key == u"dest") {
      spec.hasDest = true;
      spec.dest = ParseRect(value);
    }
    i = close + 1;
  }
  return spec;
}

}  // namespace DuiLib
