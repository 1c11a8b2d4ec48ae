#include "FontTable.h"

#include <pango/pango.h>

#include <algorithm>

namespace DuiLib {

namespace {

PangoFontDescription* Describe(const FontSpec& spec) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description,
                                    spec.face.empty() ? "sans-serif" : spec.face.c_str());
  pango_font_description_set_absolute_size(description, spec.size * PANGO_SCALE);
  pango_font_description_set_weight(description,
                                    spec.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description,
                                   spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

}  // namespace

FontTable::FontTable() : m_fallback{FontSpec{}, Describe(FontSpec{})} {}

FontTable::~FontTable() {
  for (Font& font : m_fonts) pango_font_description_free(font.description);
  pango_font_description_free(m_fallback.description);
}

int FontTable::Add(const FontSpec& given, bool isDefault) {
  // A layout may come with any number; pango takes sizes of at least 0 that fit an int in its
  // units, and no text of a pop-up this size needs more than a few hundred pixels.
  constexpr int kMinSize = 1;
  constexpr int kMaxSize = 512;
  FontSpec spec = given;
  spec.size = std::clamp(spec.size, kMinSize, kMaxSize);
  m_fonts.push_back({spec, Describe(spec)});
  int index = static_cast<int>(m_fonts.size()) - 1;
  if (isDefault || m_default < 0) m_default = index;
  return index;
}

const FontTable::Font& FontTable::Resolve(int index) const {
  if (index >= 0 && index < static_cast<int>(m_fonts.size()))
    return m_fonts[static_cast<size_t>(index)];
  if (m_default >= 0) return m_fonts[static_cast<size_t>(m_default)];
  return m_fallback;
}

const FontSpec& FontTable::Get(int index) const { return Resolve(index).spec; }

const PangoFontDescription* FontTable::Description(int index) const {
  return Resolve(index).description;
}

}  // namespace DuiLib
