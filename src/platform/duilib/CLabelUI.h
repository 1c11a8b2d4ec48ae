#pragma once
// A control that shows a text in one of the layout's fonts: aligned, padded, on one line or
// wrapped, with an ellipsis where it does not fit.

#include "CControlUI.h"
#include "TextPainter.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
 public:
  CLabelUI();

  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextStyle(UINT style);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetTextColor(DWORD color);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetDisabledTextColor(DWORD color);
  int GetFont() const { return m_iFont; }
  void SetFont(int index);
  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(RECT padding);
  // The extent of the whole text in the label's font, without ellipsis (wrapped at the label's
  // width when it is multi-line); zero without a paint manager.
  SIZE GetTextSize() const;

  void SetAttribute(LPCTSTR name, LPCTSTR value) override;

 protected:
  void PaintText(cairo_t* cr) override;
  // The colour of the text in the control's present state.
  virtual DWORD CurrentTextColor() const;
  RECT TextRect() const;

  UINT m_uTextStyle;
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  RECT m_rcTextPadding{};
  TextBlock m_textBlock;
};

}  // namespace DuiLib
