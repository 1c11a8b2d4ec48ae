/*
 * Converts between the kit's UTF-16 strings and UTF-8 through the code-page layer in two calls:
 * one asks for the length needed, and the second converts into a string of exactly that size.
 */
#include "UIText.h"

#include "win32/CodePage.h"

namespace DuiLib {

std::string ToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  // The default-character arguments stay null because the layer rejects any for UTF-8; a count of
  // zero from a failed call leaves the result empty.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(size > 0 ? size : 0), u'\0');
  if (size > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace DuiLib
