#pragma once
// Parsing of layout attribute values: colours, rectangles, flags and picture descriptions.

#include <optional>
#include <string>
#include <string_view>

#include "win32/Types.h"

namespace DuiLib {

// "#AARRGGBB", or "#RRGGBB" taken as opaque.
std::optional<DWORD> ParseColor(std::u16string_view text);
// "l,t,r,b" (missing numbers are 0); "x,y" fills left and top.
RECT ParseRect(std::u16string_view text);
SIZE ParseSize(std::u16string_view text);
bool ParseBool(std::u16string_view text);
int ParseInt(std::u16string_view text);

// A picture attribute: a bare name, or "file='name' dest='l,t,r,b'" where dest is relative to
// the control's top-left corner.
struct ImageSpec {
  std::string file;  // UTF-8; empty for no picture
  bool hasDest = false;
  RECT dest{};
};
ImageSpec ParseImageSpec(std::u16string_view text);

}  // namespace DuiLib
