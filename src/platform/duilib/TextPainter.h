#pragma once
// Drawing and measuring a control's text with pango. Colours are drawn opaque whatever their
// alpha byte says (layouts give text colours without one); CR LF in a text breaks the line.

#include <string>
#include <string_view>

#include "win32/Types.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace DuiLib {

class FontTable;

struct TextFormat {
  const FontTable* fonts = nullptr;
  int font = -1;
  UINT style = 0;  // DT_ flags
};

// A control's text, laid out once and kept until the text, its format or its size changes, so
// that a repaint only draws the glyphs.
class TextBlock {
 public:
  TextBlock() = default;
  ~TextBlock();
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  void Paint(cairo_t* cr, const TextFormat& format, std::string_view utf8, const RECT& rc, DWORD color);

 private:
  PangoLayout* m_layout = nullptr;
  std::string m_text;
  TextFormat m_format;
  int m_width = -1;
  int m_height = -1;
  POINT m_offset{};
};
// The text's extent in pixels; wrapped at width when the style is multi-line.
SIZE MeasureText(const TextFormat& format, std::string_view utf8, int width);

}  // namespace DuiLib
