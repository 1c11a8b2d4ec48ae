#pragma once
// A label that reacts to the mouse: hot while hovered, pushed while pressed, and a "click" to
// the paint manager's notifiers when the button is released over it. Each state has its own
// picture and text colour; a disabled button shows its disabled picture and sends nothing.

#include "CLabelUI.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();

  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

  void SetNormalImage(LPCTSTR image);
  void SetHotImage(LPCTSTR image);
  void SetPushedImage(LPCTSTR image);
  void SetDisabledImage(LPCTSTR image);
  CDuiString GetNormalImage() const { return m_sNormalImage; }
  void SetHotTextColor(DWORD color);
  void SetPushedTextColor(DWORD color);

  bool IsHot() const { return m_bHot; }
  bool IsPushed() const { return m_bPushed; }
  // Sends the click as a user's release would.
  bool Activate();

  void SetEnabled(bool enabled = true) override;
  void SetAttribute(LPCTSTR name, LPCTSTR value) override;
  void DoEvent(TEventUI& event) override;

 protected:
  void PaintStatusImage(cairo_t* cr) override;
  void ForEachShownPicture(const PictureVisit& visit) override;
  DWORD CurrentTextColor() const override;

 private:
  void SetState(bool hot, bool pushed);
  // The picture of the button's state: disabled, pushed, hot, else normal.
  const ImageSpec& StatusImage() const;

  ImageSpec m_normalImage, m_hotImage, m_pushedImage, m_disabledImage;
  CDuiString m_sNormalImage, m_sHotImage, m_sPushedImage, m_sDisabledImage;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedTextColor = 0;
  bool m_bHot = false;
  bool m_bPushed = false;
  bool m_bCaptured = false;
};

}  // namespace DuiLib
