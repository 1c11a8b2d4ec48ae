/*
 * Drives a button's state from mouse events. DoEvent sets hot and pushed through SetState, which
 * repaints only on change. m_bCaptured records that the press began on this button. The state
 * picks the picture (StatusImage) and text colour used to paint, and a release over the button
 * sends the click through Activate.
 */
#include "CButtonUI.h"

#include "CPaintManagerUI.h"

namespace DuiLib {

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

LPCTSTR CButtonUI::GetClass() const { return u"ButtonUI"; }

void* CButtonUI::GetInterface(LPCTSTR name) {
  if (name && CDuiString(name) == u"Button") return this;
  return CLabelUI::GetInterface(name);
}

void CButtonUI::SetNormalImage(LPCTSTR image) { SetImage(m_normalImage, m_sNormalImage, image); }
void CButtonUI::SetHotImage(LPCTSTR image) { SetImage(m_hotImage, m_sHotImage, image); }
void CButtonUI::SetPushedImage(LPCTSTR image) { SetImage(m_pushedImage, m_sPushedImage, image); }
void CButtonUI::SetDisabledImage(LPCTSTR image) {
  SetImage(m_disabledImage, m_sDisabledImage, image);
}

void CButtonUI::SetHotTextColor(DWORD color) {
  if (m_dwHotTextColor == color) return;
  m_dwHotTextColor = color;
  Invalidate();
}

void CButtonUI::SetPushedTextColor(DWORD color) {
  if (m_dwPushedTextColor == color) return;
  m_dwPushedTextColor = color;
  Invalidate();
}

void CButtonUI::SetState(bool hot, bool pushed) {
  if (m_bHot == hot && m_bPushed == pushed) return;
  m_bHot = hot;
  m_bPushed = pushed;
  Invalidate();
}

void CButtonUI::SetEnabled(bool enabled) {
  // Dropping capture here means a release after re-enabling sends no click for a press made
  // earlier.
  if (!enabled) {
    m_bCaptured = false;
    SetState(false, false);
  }
  CLabelUI::SetEnabled(enabled);
}

bool CButtonUI::Activate() {
  // IsShown checks ancestors too, so a button inside a hidden container never clicks.
  if (!IsEnabled() || !IsShown() || !m_pManager) return false;
  m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
  if (!IsEnabled()) return;
  bool inside = event.ptMouse.x >= m_rcItem.left && event.ptMouse.x < m_rcItem.right &&
                event.ptMouse.y >= m_rcItem.top && event.ptMouse.y < m_rcItem.bottom;
  switch (event.Type) {
    case UIEvent::MouseEnter:
      // Coming back in with the button still held shows it pushed again.
      SetState(true, m_bCaptured);
      break;
    case UIEvent::MouseLeave:
      SetState(false, false);
      break;
    case UIEvent::MouseMove:
      // While held, dragging out shows the normal state and dragging back shows it pushed.
      if (m_bCaptured) SetState(inside, inside);
      break;
    case UIEvent::ButtonDown:
      m_bCaptured = true;
      SetState(true, true);
      break;
    case UIEvent::ButtonUp: {
      bool click = m_bCaptured && inside;
      m_bCaptured = false;
      SetState(inside, false);
      // Last: the click may hide or disable this very button.
      if (click) Activate();
      break;
    }
  }
}

const ImageSpec& CButtonUI::StatusImage() const {
  // A disabled button without its own picture falls back to the normal picture, never to hot or
  // pushed.
  if (!IsEnabled()) return m_disabledImage.file.empty() ? m_normalImage : m_disabledImage;
  if (m_bPushed && !m_pushedImage.file.empty()) return m_pushedImage;
  // A pushed button with no pushed picture shows its hot one.
  if ((m_bHot || m_bPushed) && !m_hotImage.file.empty()) return m_hotImage;
  return m_normalImage;
}

void CButtonUI::PaintStatusImage(cairo_t* cr) { DrawImage(cr, StatusImage()); }

void CButtonUI::ForEachShownPicture(const PictureVisit& visit) {
  CLabelUI::ForEachShownPicture(visit);
  if (IsVisible() && !StatusImage().file.empty()) visit(*this, StatusImage().file);
}

DWORD CButtonUI::CurrentTextColor() const {
  // A colour of 0 means unset, so the label's colour is used. For that reason a fully transparent
  // black cannot be chosen.
  if (IsEnabled() && m_bPushed && m_dwPushedTextColor != 0) return m_dwPushedTextColor;
  if (IsEnabled() && (m_bHot || m_bPushed) && m_dwHotTextColor != 0) return m_dwHotTextColor;
  return CLabelUI::CurrentTextColor();
}

void CButtonUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  std::u16string_view key = name ? name : u"";
  std::u16string_view text = value ? value : u"";
  if (key == u"normalimage") {
    SetNormalImage(value);
  } else if (key == u"hotimage") {
    SetHotImage(value);
  } else if (key == u"pushedimage") {
    SetPushedImage(value);
  } else if (key == u"disabledimage") {
    SetDisabledImage(value);
  } else if (key == u"hottextcolor") {
    // A colour that does not parse leaves the current one in place.
    if (auto color = ParseColor(text)) SetHotTextColor(*color);
  } else if (key == u"pushedtextcolor") {
    if (auto color = ParseColor(text)) SetPushedTextColor(*color);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
