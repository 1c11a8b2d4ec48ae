/*
 * Keeps a container's children as owned pointers and passes layout, manager, hit testing, painting
 * and picture walks on to them. SetPos places floating children at their fixed offset from the
 * container and hands the rest to LayoutFlow, which subclasses replace. Add and SetInset run that
 * layout again. Painting skips any child that a later opaque sibling fully covers, and hit testing
 * looks from the last child back.
 */
#include "CContainerUI.h"

#include <cairo.h>

#include <algorithm>

namespace DuiLib {

LPCTSTR CContainerUI::GetClass() const { return u"ContainerUI"; }

void* CContainerUI::GetInterface(LPCTSTR name) {
  if (name && CDuiString(name) == u"Container") return this;
  return CControlUI::GetInterface(name);
}

bool CContainerUI::Add(CControlUI* control) {
  if (!control) return false;
  m_items.emplace_back(control);
  control->SetManager(m_pManager, this);
  // Lays out again so the new child gets its rectangle at once. Before a manager is set, nothing
  // is placed.
  if (m_pManager) SetPos(m_rcItem);
  return true;
}

bool CContainerUI::Remove(CControlUI* control) {
  auto it = std::find_if(m_items.begin(), m_items.end(),
                         [control](const auto& item) { return item.get() == control; });
  if (it == m_items.end()) return false;
  // Invalidates before erasing, since erasing the owning pointer deletes the control.
  control->Invalidate();
  m_items.erase(it);
  return true;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

void CContainerUI::SetInset(RECT inset) {
  m_rcInset = inset;
  SetPos(m_rcItem);
}

CControlUI* CContainerUI::FindSubControl(LPCTSTR name) const {
  if (!name) return nullptr;
  std::u16string_view wanted = name;
  for (const auto& item : m_items) {
    if (item->GetName() == wanted) return item.get();
    // A nested container's subtree is searched before later siblings, so the match is the first in
    // depth-first order.
    if (auto* container = static_cast<CContainerUI*>(item->GetInterface(u"Container")))
      if (CControlUI* found = container->FindSubControl(name)) return found;
  }
  return nullptr;
}

void CContainerUI::SetPos(RECT rc) {
  CControlUI::SetPos(rc);
  // Insets shrink only the flow area; floating children are measured from the outer rectangle.
  // Insets wider than the container give an inverted rectangle, which the child's SetPos clamps to
  // zero size.
  RECT inner = {m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
                m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
  std::vector<CControlUI*> flow;
  for (const auto& item : m_items) {
    if (item->IsFloat())
      item->SetPos(item->FloatRect(m_rcItem));
    else
      flow.push_back(item.get());
  }
  LayoutFlow(inner, flow);
}

void CContainerUI::LayoutFlow(const RECT& inner, const std::vector<CControlUI*>& flow) {
  // The base layout gives every flowing child the whole inner rectangle, one over another.
  for (CControlUI* item : flow) item->SetPos(inner);
}

void CContainerUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  if (name && CDuiString(name) == u"inset")
    SetInset(ParseRect(value ? value : u""));
  else
    CControlUI::SetAttribute(name, value);
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  for (const auto& item : m_items) item->SetManager(manager, this);
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  if (!m_bVisible) return nullptr;
  bool inside = pt.x >= m_rcItem.left && pt.x < m_rcItem.right && pt.y >= m_rcItem.top &&
                pt.y < m_rcItem.bottom;
  if (!inside) return nullptr;
  // Starts with the last child, since it is painted on top.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    if (CControlUI* found = (*it)->FindControlAt(pt)) return found;
  // A point inside the container but on no child lands on the container only when it takes the
  // mouse.
  return m_bMouseEnabled ? this : nullptr;
}

void CContainerUI::DoPaint(cairo_t* cr, const RECT& rcPaint) {
  RECT clip = {std::max(rcPaint.left, m_rcItem.left), std::max(rcPaint.top, m_rcItem.top),
               std::min(rcPaint.right, m_rcItem.right), std::min(rcPaint.bottom, m_rcItem.bottom)};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  bool covered = false;
  // The container's own background is skipped when one child alone covers the whole clipped area.
  for (const auto& item : m_items) covered = covered || item->CoversOpaquely(clip, cr);
  if (!covered) CControlUI::DoPaint(cr, clip);
  // Children are clipped to the container only when one reaches outside it: every clip costs,
  // on a window a request to the X server.
  bool overflow = false;
  for (const auto& item : m_items) {
    const RECT& rc = item->GetPos();
    // Only visible children count: a hidden child that sticks out does not force the clip.
    overflow |= item->IsVisible() && (rc.left < m_rcItem.left || rc.top < m_rcItem.top ||
                                      rc.right > m_rcItem.right || rc.bottom > m_rcItem.bottom);
  }
  if (overflow) {
    cairo_save(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
  }
  for (size_t i = 0; i < m_items.size(); ++i) {
    CControlUI* item = m_items[i].get();
    if (!item->IsVisible()) continue;
    const RECT& rc = item->GetPos();
    RECT visible = {std::max(rc.left, clip.left), std::max(rc.top, clip.top),
                    std::min(rc.right, clip.right), std::min(rc.bottom, clip.bottom)};
    if (visible.left >= visible.right || visible.top >= visible.bottom) continue;
    // A later sibling that covers this one opaquely hides it: the lottery panel over the goods.
    bool hidden = false;
    for (size_t j = i + 1; j < m_items.size() && !hidden; ++j)
      hidden = m_items[j]->CoversOpaquely(visible, cr);
    // The child is given the container's clip, not just its own visible part.
    if (!hidden) item->DoPaint(cr, clip);
  }
  if (overflow) cairo_restore(cr);
}

void CContainerUI::ForEachShownPicture(const PictureVisit& visit) {
  if (!IsVisible()) return;
  CControlUI::ForEachShownPicture(visit);
  for (const auto& item : m_items) item->ForEachShownPicture(visit);
}

}  // namespace DuiLib
