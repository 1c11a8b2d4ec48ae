#pragma once
// Drawing and measuring a control's text with pango. Colours are drawn opaque whatever their
// alpha byte says (layouts give text colours without one); CR LF in a text breaks the line.

#include <memory>
#include <string>
#include <string_view>

#include "win32/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_options cairo_font_options_t;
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

  void Paint(cairo_t* cr, const TextFormat& format, std::string_view utf8, const RECT& rc,
             DWORD color);

  // What of a cairo context a layout depends on: the font options of the context and its
  // surface, and the scale and rotation of its matrix (not its translation).
  struct CairoTarget {
    struct OptionsDeleter {
      void operator()(cairo_font_options_t* options) const;
    };
    std::unique_ptr<cairo_font_options_t, OptionsDeleter> options;
    double xx = 1, yx = 0, xy = 0, yy = 1;

    static CairoTarget Of(cairo_t* cr);
    bool operator==(const CairoTarget& other) const;
  };

 private:
  PangoLayout* m_layout = nullptr;
  CairoTarget m_target;
  std::string m_text;
  TextFormat m_format;
  int m_width = -1;
  int m_height = -1;
  POINT m_offset{};
};
// The text's extent in pixels; wrapped at width when the style is multi-line.
SIZE MeasureText(const TextFormat& format, std::string_view utf8, int width);

}  // namespace DuiLib
