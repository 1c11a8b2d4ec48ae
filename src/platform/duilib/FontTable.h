#pragma once
// The fonts of one layout, named by index. Faces are asked of fontconfig through pango, which
// falls back to an installed font that has the glyphs (a CJK font for Chinese text). Sizes are
// in pixels, as layouts give them, held to 1 to 512.

#include <string>
#include <vector>

typedef struct _PangoFontDescription PangoFontDescription;

namespace DuiLib {

struct FontSpec {
  std::string face;  // UTF-8
  int size = 12;
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

class FontTable {
 public:
  FontTable();
  ~FontTable();
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  int Add(const FontSpec& spec, bool isDefault);
  // The font of an index; the layout's default font for -1 or an index that does not exist.
  const FontSpec& Get(int index) const;
  const PangoFontDescription* Description(int index) const;
  size_t Count() const { return m_fonts.size(); }

 private:
  struct Font {
    FontSpec spec;
    PangoFontDescription* description;
  };
  const Font& Resolve(int index) const;

  std::vector<Font> m_fonts;
  Font m_fallback;
  int m_default = -1;
};

}  // namespace DuiLib
