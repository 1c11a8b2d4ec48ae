#include "TextPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "FontTable.h"
#include "UIDefines.h"

namespace DuiLib {

namespace {

std::string WithLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// The program's texts are Chinese: asked with that language, fontconfig puts a CJK font first
// for every character, so digits and Latin letters match the Chinese ones and no second font
// is loaded for them.
void SetChineseLanguage(PangoContext* context) {
  static PangoLanguage* chinese = pango_language_from_string("zh-cn");
  if (pango_context_get_language(context) != chinese) pango_context_set_language(context, chinese);
}

void SetText(PangoLayout* layout, std::string_view utf8) {
  const std::string text = WithLineBreaks(utf8);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
}

void Configure(PangoLayout* layout, const TextFormat& format, std::string_view utf8, int width) {
  SetChineseLanguage(pango_layout_get_context(layout));
  pango_layout_context_changed(layout);
  pango_layout_set_font_description(layout, format.fonts->Description(format.font));
  SetText(layout, utf8);
  if (format.fonts->Get(format.font).underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  bool multiline = (format.style & DT_WORDBREAK) != 0;
  if (width > 0 && (multiline || (format.style & DT_END_ELLIPSIS)))
    pango_layout_set_width(layout, width * PANGO_SCALE);
  if (multiline) pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  if (format.style & DT_END_ELLIPSIS) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  if (format.style & DT_CENTER)
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  else if (format.style & DT_RIGHT)
    pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
}

// Where pango ends a paragraph or a line whatever the width: CR, LF, U+2028 and U+2029.
constexpr std::string_view kLineEnds[] = {"\r", "\n", "\xE2\x80\xA8", "\xE2\x80\xA9"};

bool HasLineEnd(std::string_view text) {
  for (std::string_view end : kLineEnds)
    if (text.find(end) != std::string_view::npos) return true;
  return false;
}

// The last line of a text as pango breaks it at its line ends.
std::string_view LastLine(std::string_view text) {
  size_t start = 0;
  for (std::string_view end : kLineEnds)
    if (size_t at = text.rfind(end); at != std::string_view::npos)
      start = std::max(start, at + end.size());
  return text.substr(start);
}

// Texts up to this many bytes are laid out whole; a longer one is tried in prefixes of this
// size, doubled until one fills the rectangle.
constexpr size_t kFirstCut = 1024;

// Whether the layout (configured for the text's rectangle, holding a prefix of the text) shows
// no more of the text than the prefix: the rectangle is full before the prefix ends.
bool FillsRect(PangoLayout* layout, const TextFormat& format, std::string_view prefix,
               bool moreLineEnds, int width, int height) {
  const bool ellipsis = (format.style & DT_END_ELLIPSIS) != 0;
  if (format.style & DT_WORDBREAK) {
    // Wrapped at the width: with the ellipsis, lines past the height are dropped; without it,
    // the last line must lie wholly below the rectangle.
    if (ellipsis) return pango_layout_is_ellipsized(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    while (pango_layout_iter_next_line(iter)) {
    }
    PangoRectangle last;
    pango_layout_iter_get_line_extents(iter, nullptr, &last);
    pango_layout_iter_free(iter);
    return last.y / PANGO_SCALE >= height;
  }
  // One line per paragraph, placed by the height of all of them and, without the ellipsis, by
  // the width of the widest: only a last paragraph wider than the rectangle, with nothing after
  // it, is shown the same cut.
  if (moreLineEnds || (!ellipsis && (format.style & (DT_CENTER | DT_RIGHT)))) return false;
  PangoLayout* line = pango_layout_copy(layout);
  pango_layout_set_width(line, -1);
  pango_layout_set_ellipsize(line, PANGO_ELLIPSIZE_NONE);
  SetText(line, LastLine(prefix));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(line, nullptr, &logical);
  g_object_unref(line);
  return logical.width > width;
}

// Sets on the configured layout the part of the text it needs to show what the whole text shows
// in its rectangle: the whole text, or for a long one a prefix (cut at a character boundary) twice
// as long as the first that fills the rectangle, so that what shows lies far from the cut.
void SetShownText(PangoLayout* layout, const TextFormat& format, std::string_view utf8, int width,
                  int height) {
  auto boundary = [&](size_t at) {
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    return at;
  };
  for (size_t cut = boundary(kFirstCut); cut < utf8.size(); cut = boundary(cut * 2)) {
    const std::string_view prefix = utf8.substr(0, cut);
    SetText(layout, prefix);
    if (FillsRect(layout, format, prefix, HasLineEnd(utf8.substr(cut)), width, height)) {
      SetText(layout, utf8.substr(0, boundary(cut * 2)));
      return;
    }
  }
  SetText(layout, utf8);
}

PangoContext* MeasuringContext() {
  static PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  return context;
}

}  // namespace

void TextBlock::CairoTarget::OptionsDeleter::operator()(cairo_font_options_t* options) const {
  cairo_font_options_destroy(options);
}

TextBlock::CairoTarget TextBlock::CairoTarget::Of(cairo_t* cr) {
  CairoTarget target;
  target.options.reset(cairo_font_options_create());
  cairo_surface_get_font_options(cairo_get_target(cr), target.options.get());
  cairo_font_options_t* own = cairo_font_options_create();
  cairo_get_font_options(cr, own);
  cairo_font_options_merge(target.options.get(), own);
  cairo_font_options_destroy(own);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  target.xx = matrix.xx;
  target.yx = matrix.yx;
  target.xy = matrix.xy;
  target.yy = matrix.yy;
  return target;
}

bool TextBlock::CairoTarget::operator==(const CairoTarget& other) const {
  return options && other.options && cairo_font_options_equal(options.get(), other.options.get()) &&
         xx == other.xx && yx == other.yx && xy == other.xy && yy == other.yy;
}

TextBlock::~TextBlock() {
  if (m_layout) g_object_unref(m_layout);
}

void TextBlock::Paint(cairo_t* cr, const TextFormat& format, std::string_view utf8, const RECT& rc,
                      DWORD color) {
  int width = rc.right - rc.left;
  int height = rc.bottom - rc.top;
  if (utf8.empty() || width <= 0 || height <= 0 || !format.fonts) return;
  bool same = m_layout && m_text == utf8 && m_format.fonts == format.fonts &&
              m_format.font == format.font && m_format.style == format.style && m_width == width &&
              m_height == height;
  if (!m_layout) {
    m_layout = pango_cairo_create_layout(cr);
    m_target = CairoTarget::Of(cr);
  } else if (CairoTarget now = CairoTarget::Of(cr); now != m_target) {
    // pango_cairo_update_layout sets the context's matrix, which marks every layout of the
    // context changed even when nothing is: called each paint, it would shape the text anew.
    pango_cairo_update_layout(cr, m_layout);
    m_target = std::move(now);
  }
  if (!same) {
    m_text.assign(utf8);
    m_format = format;
    m_width = width;
    m_height = height;
    pango_layout_set_attributes(m_layout, nullptr);
    pango_layout_set_width(m_layout, -1);
    pango_layout_set_height(m_layout, -1);
    pango_layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD);
    pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
    // A long text is set once its rectangle is known.
    const bool longText = utf8.size() > kFirstCut;
    Configure(m_layout, format, longText ? std::string_view() : utf8, width);
    bool multiline = (format.style & DT_WORDBREAK) != 0;
    // A multi-line text is clipped to whole lines that fit, with the ellipsis on the last one.
    if (multiline && (format.style & DT_END_ELLIPSIS))
      pango_layout_set_height(m_layout, height * PANGO_SCALE);
    if (longText) SetShownText(m_layout, format, utf8, width, height);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(m_layout, nullptr, &logical);
    // Without a width the layout is as wide as its text; place it by the alignment ourselves.
    m_offset = {0, 0};
    if (pango_layout_get_width(m_layout) < 0) {
      if (format.style & DT_CENTER)
        m_offset.x = (width - logical.width) / 2;
      else if (format.style & DT_RIGHT)
        m_offset.x = width - logical.width;
    }
    if (!multiline) {
      if (format.style & DT_VCENTER)
        m_offset.y = (height - logical.height) / 2;
      else if (format.style & DT_BOTTOM)
        m_offset.y = height - logical.height;
    }
  }
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, width, height);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                       (color & 0xFF) / 255.0);
  cairo_move_to(cr, rc.left + m_offset.x, rc.top + m_offset.y);
  pango_cairo_show_layout(cr, m_layout);
  cairo_restore(cr);
}

SIZE MeasureText(const TextFormat& format, std::string_view utf8, int width) {
  if (utf8.empty() || !format.fonts) return {0, 0};
  PangoLayout* layout = pango_layout_new(MeasuringContext());
  TextFormat unclipped = format;
  unclipped.style &= ~DT_END_ELLIPSIS;
  Configure(layout, unclipped, utf8, width);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {logical.width, logical.height};
}

}  // namespace DuiLib
