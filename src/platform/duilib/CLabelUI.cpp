/*
 * Holds a label's text style flags, colours, font index and padding, and each setter repaints only
 * when its value changes. Painting and measuring both work in the padded text rectangle through
 * the manager's font table. SetAttribute maps layout attributes onto these setters.
 */
#include "CLabelUI.h"

#include "CPaintManagerUI.h"
#include "UIText.h"

namespace DuiLib {

// Vertically centred on a single line unless the layout says otherwise.
CLabelUI::CLabelUI() : m_uTextStyle(DT_VCENTER | DT_SINGLELINE) {}

LPCTSTR CLabelUI::GetClass() const { return u"LabelUI"; }

void* CLabelUI::GetInterface(LPCTSTR name) {
  if (name && CDuiString(name) == u"Label") return this;
  return CControlUI::GetInterface(name);
}

void CLabelUI::SetTextStyle(UINT style) {
  // Returning early on an unchanged value means a repeated attribute causes no repaint.
  if (m_uTextStyle == style) return;
  m_uTextStyle = style;
  Invalidate();
}

void CLabelUI::SetTextColor(DWORD color) {
  if (m_dwTextColor == color) return;
  m_dwTextColor = color;
  Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD color) {
  if (m_dwDisabledTextColor == color) return;
  m_dwDisabledTextColor = color;
  Invalidate();
}

void CLabelUI::SetFont(int index) {
  if (m_iFont == index) return;
  m_iFont = index;
  Invalidate();
}

void CLabelUI::SetTextPadding(RECT padding) {
  if (padding.left == m_rcTextPadding.left && padding.top == m_rcTextPadding.top &&
      padding.right == m_rcTextPadding.right && padding.bottom == m_rcTextPadding.bottom)
    return;
  m_rcTextPadding = padding;
  Invalidate();
}

// The item rectangle inset by the padding: item {0,0,100,30} with padding {5,2,5,2} gives
// {5,2,95,28}.
RECT CLabelUI::TextRect() const {
  return {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
}

SIZE CLabelUI::GetTextSize() const {
  if (!m_pManager) return {0, 0};
  RECT rc = TextRect();
  // The padded width is the wrap width for multi-line text.
  return MeasureText({&m_pManager->GetFonts(), m_iFont, m_uTextStyle}, ToUtf8(m_sText),
                     rc.right - rc.left);
}

DWORD CLabelUI::CurrentTextColor() const {
  // A disabled colour of 0 counts as unset, so a disabled label then keeps its normal colour.
  if (!m_bEnabled && m_dwDisabledTextColor != 0) return m_dwDisabledTextColor;
  return m_dwTextColor;
}

void CLabelUI::PaintText(cairo_t* cr) {
  if (m_sText.empty() || !m_pManager) return;
  m_textBlock.Paint(cr, {&m_pManager->GetFonts(), m_iFont, m_uTextStyle}, ToUtf8(m_sText),
                    TextRect(), CurrentTextColor());
}

void CLabelUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  std::u16string_view key = name ? name : u"";
  std::u16string_view text = value ? value : u"";
  // Sets or clears one style flag through SetTextStyle, so that a change repaints.
  auto setFlag = [this](UINT flag, bool on) {
    SetTextStyle(on ? (m_uTextStyle | flag) : (m_uTextStyle & ~flag));
  };
  if (key == u"align") {
    // Both horizontal bits are cleared first, so a value naming neither centre nor right leaves
    // the text left-aligned. The value is searched for substrings, not compared whole.
    UINT style = m_uTextStyle & ~(DT_CENTER | DT_RIGHT);
    if (text.find(u"center") != std::u16string_view::npos ||
        text.find(u"centre") != std::u16string_view::npos)
      style |= DT_CENTER;
    else if (text.find(u"right") != std::u16string_view::npos)
      style |= DT_RIGHT;
    SetTextStyle(style);
  } else if (key == u"valign") {
    // Clearing both vertical bits means a value such as "top" leaves the text at the top.
    UINT style = m_uTextStyle & ~(DT_VCENTER | DT_BOTTOM);
    if (text.find(u"center") != std::u16string_view::npos ||
        text.find(u"vcenter") != std::u16string_view::npos)
      style |= DT_VCENTER;
    else if (text.find(u"bottom") != std::u16string_view::npos)
      style |= DT_BOTTOM;
    SetTextStyle(style);
  } else if (key == u"textcolor") {
    // A colour that does not parse leaves the current colour in place.
    if (auto color = ParseColor(text)) SetTextColor(*color);
  } else if (key == u"disabledtextcolor") {
    if (auto color = ParseColor(text)) SetDisabledTextColor(*color);
  } else if (key == u"font") {
    SetFont(ParseInt(text));
  } else if (key == u"textpadding") {
    SetTextPadding(ParseRect(text));
  } else if (key == u"endellipsis") {
    setFlag(DT_END_ELLIPSIS, ParseBool(text));
  } else if (key == u"multiline" || key == u"wordbreak") {
    bool multiline = ParseBool(text);
    // Word breaking and single-line mode are always set as opposites.
    setFlag(DT_WORDBREAK, multiline);
    setFlag(DT_SINGLELINE, !multiline);
  } else {
    // Every other name, including unknown ones, goes to the base control.
    CControlUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
