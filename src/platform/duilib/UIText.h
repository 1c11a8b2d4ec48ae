#pragma once
// UTF-16 <-> UTF-8 for the kit's own edges (pango, file names, the archive), through the layer's
// code-page conversions.

#include <string>
#include <string_view>

namespace DuiLib {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace DuiLib
