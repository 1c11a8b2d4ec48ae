#include "foundation/TextConversion.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "win32/CodePage.h"

namespace {

// Each conversion asks for the size (the input up to its first zero, counting that zero), then
// converts into exactly that many elements. `raise` decides whether a failure throws or yields
// an empty result.
std::string Narrow(UINT page, const std::u16string& text, bool raise) {
  const int n = WideCharToMultiByte(page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n == 0) {
    if (raise) throw ConversionError("Error in conversion.");
    return {};
  }
  std::vector<char> buffer(n, '\0');
  if (WideCharToMultiByte(page, 0, text.c_str(), -1, buffer.data(), n, nullptr, nullptr) != n) {
    if (raise) throw ConversionError("La falla!");
    return {};
  }
  return std::string(buffer.data());
}

std::u16string Widen(UINT page, const std::string& text, bool raise) {
  const int n = MultiByteToWideChar(page, 0, text.c_str(), -1, nullptr, 0);
  if (n == 0) {
    if (raise) throw ConversionError("Error in conversion.");
    return {};
  }
  std::vector<char16_t> buffer(n, u'\0');
  if (MultiByteToWideChar(page, 0, text.c_str(), -1, buffer.data(), n) != n) {
    if (raise) throw ConversionError("La falla!");
    return {};
  }
  return std::u16string(buffer.data());
}

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    // ASCII, most of a reply, eight bytes at a time.
    if (std::uint64_t eight = 0; n - i >= sizeof eight) {
      std::memcpy(&eight, s + i, sizeof eight);
      if ((eight & 0x8080808080808080u) == 0) {
        i += sizeof eight;
        continue;
      }
    }
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (n - i < length || s[i + 1] < low || s[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += length;
  }
  return true;
}

std::string UnicodeToAnsi(const std::u16string& text) { return Narrow(CP_THREAD_ACP, text, true); }
std::u16string Utf8ToUnicode(const std::string& text) { return Widen(CP_UTF8, text, true); }
std::string UnicodeToUtf8(const std::u16string& text) { return Narrow(CP_UTF8, text, true); }
std::u16string AnsiToUnicode(const std::string& text) { return Widen(CP_THREAD_ACP, text, false); }
std::string Utf8ToAnsi(const std::string& text) {
  // Into a UTF-8 page the conversion changes only ill-formed input (and, as every conversion
  // here, ends at the first zero): well-formed text is its own result, without the two passes
  // through UTF-16 that a large reply would cost.
  if (GetThreadAnsiCodePage() == CP_UTF8) {
    const std::string_view upToZero(text.c_str());
    if (IsWellFormedUtf8(upToZero)) return std::string(upToZero);
  }
  return UnicodeToAnsi(Utf8ToUnicode(text));
}
std::optional<std::string> TryUtf8ToAnsi(const std::string& text) {
  try {
    return Utf8ToAnsi(text);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}
std::string AnsiToUtf8(const std::string& text) { return UnicodeToUtf8(AnsiToUnicode(text)); }

std::string LeadingAnsiCharacters(const std::string& text, std::size_t count) {
  if (text.size() <= count) return text;
  // No character of the pages in use (UTF-8, GBK, GB18030) takes more than four bytes, so the
  // first 4 * count bytes hold the first count characters whole; only they are converted.
  const std::u16string wide = WidenText(CP_THREAD_ACP, std::string_view(text).substr(0, 4 * count));
  std::size_t units = 0;
  for (std::size_t characters = 0; characters < count && units < wide.size(); ++characters) {
    const bool pair = wide[units] >= 0xD800 && wide[units] <= 0xDBFF && units + 1 < wide.size();
    units += pair ? 2 : 1;
  }
  return NarrowText(CP_THREAD_ACP, std::u16string_view(wide).substr(0, units));
}

std::string ToAnsiString(const std::u16string& text) { return Narrow(CP_ACP, text, false); }
