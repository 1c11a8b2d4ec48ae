#pragma once
// Drawing and measuring a control's text with pango. Colours are drawn opaque whatever their
// alpha byte says (layouts give text colours without one); CR LF in a text breaks the line.

#include <string>
#include <string_view>

#include "win32/Types.h"

typedef struct _cairo cairo_t;

namespace DuiLib {

class FontTable;

struct TextFormat {
  const FontTable* fonts = nullptr;
  int font = -1;
  UINT style = 0;  // DT_ flags
};

void PaintText(cairo_t* cr, const TextFormat& format, std::string_view utf8, const RECT& rc,
               DWORD color);
// The text's extent in pixels; wrapped at width when the style is multi-line.
SIZE MeasureText(const TextFormat& format, std::string_view utf8, int width);

}  // namespace DuiLib
