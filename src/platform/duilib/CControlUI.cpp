/*
 * Base of every control: it holds the rectangle, float placement, visibility, enabled and mouse
 * flags, text, tooltip, and background colour and picture. Setters compare with the current value
 * and call Invalidate only on change, which asks the paint manager to repaint the control's
 * rectangle. DoPaint draws background colour, background picture, state picture and then text,
 * through hooks that subclasses override. CoversOpaquely lets a container skip painting what a
 * control hides.
 */
#include "CControlUI.h"

#include <cairo.h>

#include "CPaintManagerUI.h"
#include "UIText.h"

namespace DuiLib {

namespace {

bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Lets the manager drop whatever it still holds about this control.
  if (m_pManager) m_pManager->ReapObjects(this);
}

LPCTSTR CControlUI::GetClass() const { return u"ControlUI"; }

void* CControlUI::GetInterface(LPCTSTR name) {
  return name && CDuiString(name) == u"Control" ? this : nullptr;
}

void CControlUI::SetName(LPCTSTR name) { m_sName = name ? name : u""; }

CDuiString CControlUI::GetText() const { return m_sText; }

void CControlUI::SetText(LPCTSTR text) {
  CDuiString value = text ? text : u"";
  if (value == m_sText) return;
  m_sText = std::move(value);
  Invalidate();
}

RECT CControlUI::ParentRect() const { return m_pParent ? m_pParent->GetPos() : m_rcItem; }

RECT CControlUI::FloatRect(const RECT& parent) const {
  LONG left = parent.left + m_cXY.x;
  LONG top = parent.top + m_cXY.y;
  return {left, top, left + m_cxyFixed.cx, top + m_cxyFixed.cy};
}

void CControlUI::SetPos(RECT rc) {
  // A rectangle that is inside out is clamped to zero width or height at its left or top edge.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  bool moved = rc.left != m_rcItem.left || rc.top != m_rcItem.top || rc.right != m_rcItem.right ||
               rc.bottom != m_rcItem.bottom;
  // A floating child records the rectangle as offset and size from its parent, so FloatRect gives
  // the same rectangle back at the next layout. This happens even when the rectangle did not move.
  if (m_bFloat && m_pParent) {
    RECT parent = ParentRect();
    m_cXY = {rc.left - parent.left, rc.top - parent.top};
    m_cxyFixed = {rc.right - rc.left, rc.bottom - rc.top};
  }
  if (!moved) return;
  // Invalidating before and after the change repaints both the area the control leaves and the
  // area it takes.
  Invalidate();
  m_rcItem = rc;
  Invalidate();
}

void CControlUI::SetFloat(bool floating) { m_bFloat = floating; }
void CControlUI::SetFixedXY(POINT xy) { m_cXY = xy; }
void CControlUI::SetFixedWidth(int cx) { m_cxyFixed.cx = cx < 0 ? 0 : cx; }
void CControlUI::SetFixedHeight(int cy) { m_cxyFixed.cy = cy < 0 ? 0 : cy; }

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  m_bVisible = visible;
  Invalidate();
  if (m_pManager) m_pManager->ControlVisibilityChanged(this);
}

// The control is shown only when it and every ancestor are visible.
bool CControlUI::IsShown() const {
  for (const CControlUI* control = this; control; control = control->m_pParent)
    if (!control->m_bVisible) return false;
  return true;
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  Invalidate();
}

void CControlUI::SetMouseEnabled(bool enabled) { m_bMouseEnabled = enabled; }

void CControlUI::SetBkColor(DWORD color) {
  if (m_dwBkColor == color) return;
  m_dwBkColor = color;
  Invalidate();
}

// A file written again under the same name shows its new content; a picture whose file is as it
// was keeps its decode, shared with every control that shows it.
void CControlUI::SetBkImage(LPCTSTR image) {
  CDuiString name = image ? image : u"";
  // RevalidateImage runs even for an unchanged name, so a file rewritten on disk is still picked
  // up.
  const bool rewritten = m_pManager && m_pManager->RevalidateImage(name.c_str());
  if (name == m_sBkImage && !rewritten) return;
  m_sBkImage = name;
  m_bkImage = ParseImageSpec(name);
  Invalidate();
}

bool CControlUI::SetImage(ImageSpec& image, CDuiString& source, LPCTSTR value) {
  CDuiString text = value ? value : u"";
  if (text == source) return false;
  source = text;
  image = ParseImageSpec(text);
  Invalidate();
  return true;
}

void CControlUI::SetToolTip(LPCTSTR text) { m_sToolTip = text ? text : u""; }

void CControlUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  std::u16string_view key = name ? name : u"";
  std::u16string_view text = value ? value : u"";
  if (key == u"name") {
    SetName(value);
  } else if (key == u"pos") {
    // Sets only the fixed offset and size, not the current rectangle: "10,20,110,50" gives offset
    // (10,20) and size 100 by 30, which the parent's next layout applies.
    RECT rc = ParseRect(text);
    m_cXY = {rc.left, rc.top};
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (key == u"width") {
    SetFixedWidth(ParseInt(text));
  } else if (key == u"height") {
    SetFixedHeight(ParseInt(text));
  } else if (key == u"float") {
    SetFloat(ParseBool(text));
  } else if (key == u"visible") {
    SetVisible(ParseBool(text));
  } else if (key == u"enabled") {
    SetEnabled(ParseBool(text));
  } else if (key == u"mouse") {
    SetMouseEnabled(ParseBool(text));
  } else if (key == u"bkcolor") {
    if (auto color = ParseColor(text)) SetBkColor(*color);
  } else if (key == u"bkimage") {
    SetImage(m_bkImage, m_sBkImage, value);
  } else if (key == u"text") {
    SetText(value);
  } else if (key == u"tooltip") {
    SetToolTip(value);
  }
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  m_pManager = manager;
  m_pParent = parent;
}

void CControlUI::Invalidate() {
  if (!m_pManager) return;
  // Inside a hidden container nothing of this control is on screen; a control that hides
  // itself still repaints, to uncover what lies below it.
  for (const CControlUI* ancestor = m_pParent; ancestor; ancestor = ancestor->m_pParent)
    if (!ancestor->m_bVisible) return;
  m_pManager->Invalidate(m_rcItem);
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  if (!m_bVisible || !m_bMouseEnabled) return nullptr;
  bool inside = pt.x >= m_rcItem.left && pt.x < m_rcItem.right && pt.y >= m_rcItem.top &&
                pt.y < m_rcItem.bottom;
  return inside ? this : nullptr;
}

void CControlUI::DoPaint(cairo_t* cr, const RECT& rcPaint) {
  if (!Intersects(rcPaint, m_rcItem)) return;
  PaintBkColor(cr);
  PaintBkImage(cr);
  PaintStatusImage(cr);
  PaintText(cr);
}

bool CControlUI::CoversOpaquely(const RECT& rc, cairo_t* cr) {
  if (!m_bVisible || rc.left < m_rcItem.left || rc.top < m_rcItem.top ||
      rc.right > m_rcItem.right || rc.bottom > m_rcItem.bottom)
    return false;
  // The top byte is alpha, so only a fully opaque colour covers on its own.
  if ((m_dwBkColor >> 24) == 0xFF) return true;
  // A picture can cover only when it is stretched over the whole control, with no dest. It must
  // also be found opaque by the picture cache at the control's size.
  if (m_bkImage.file.empty() || m_bkImage.hasDest || !m_pManager) return false;
  return m_pManager->GetPictures().Get(m_bkImage.file, cr, GetWidth(), GetHeight()).opaque;
}

void CControlUI::CollectShownPictures(std::vector<std::string>& files) const {
  // Only the control's own visible flag is checked here, not its ancestors'.
  if (m_bVisible && !m_bkImage.file.empty()) files.push_back(m_bkImage.file);
}

void CControlUI::PaintBkColor(cairo_t* cr) {
  if ((m_dwBkColor >> 24) == 0) return;
  // Splits ARGB into cairo's 0..1 channels: 0x80FF0000 paints red at alpha 128/255.
  cairo_set_source_rgba(cr, ((m_dwBkColor >> 16) & 0xFF) / 255.0,
                        ((m_dwBkColor >> 8) & 0xFF) / 255.0, (m_dwBkColor & 0xFF) / 255.0,
                        (m_dwBkColor >> 24) / 255.0);
  cairo_rectangle(cr, m_rcItem.left, m_rcItem.top, GetWidth(), GetHeight());
  cairo_fill(cr);
}

void CControlUI::PaintBkImage(cairo_t* cr) { DrawImage(cr, m_bkImage); }

void CControlUI::PaintStatusImage(cairo_t*) {}

void CControlUI::PaintText(cairo_t*) {}

void CControlUI::DrawImage(cairo_t* cr, const ImageSpec& image) {
  if (image.file.empty() || !m_pManager) return;
  RECT dest = m_rcItem;
  // Dest is relative to the control's top-left corner: dest 4,4,20,20 on a control at (100,50)
  // draws into 104,54 to 120,70.
  if (image.hasDest)
    dest = {m_rcItem.left + image.dest.left, m_rcItem.top + image.dest.top,
            m_rcItem.left + image.dest.right, m_rcItem.top + image.dest.bottom};
  m_pManager->GetPictures().Draw(cr, image.file, dest);
}

void CControlUI::DoEvent(TEventUI&) {}

}  // namespace DuiLib
