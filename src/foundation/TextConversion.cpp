#include "foundation/TextConversion.h"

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

std::string UnicodeToAnsi(const std::u16string& text) { return Narrow(CP_THREAD_ACP, text, true); }
std::u16string Utf8ToUnicode(const std::string& text) { return Widen(CP_UTF8, text, true); }
std::string UnicodeToUtf8(const std::u16string& text) { return Narrow(CP_UTF8, text, true); }
std::u16string AnsiToUnicode(const std::string& text) { return Widen(CP_THREAD_ACP, text, false); }
std::string Utf8ToAnsi(const std::string& text) { return UnicodeToAnsi(Utf8ToUnicode(text)); }
std::string AnsiToUtf8(const std::string& text) { return UnicodeToUtf8(AnsiToUnicode(text)); }
std::string ToAnsiString(const std::u16string& text) { return Narrow(CP_ACP, text, false); }
