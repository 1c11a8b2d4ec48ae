#pragma once
// A control that holds others. It owns its children, paints them after itself in their order
// (a later child over an earlier one) and gives the mouse to the topmost child first. Floating
// children sit at their fixed place relative to the container's top-left corner; the others are
// laid out by the container kind (VerticalLayout stacks, HorizontalLayout lines up).

#include <memory>
#include <vector>

#include "CControlUI.h"

namespace DuiLib {

class CContainerUI : public CControlUI {
 public:
  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

  // Takes ownership; false (and the control deleted) for null.
  bool Add(CControlUI* control);
  bool Remove(CControlUI* control);
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CControlUI* GetItemAt(int index) const;

  RECT GetInset() const { return m_rcInset; }
  void SetInset(RECT inset);

  // The first descendant with that name, in layout order; null when there is none.
  CControlUI* FindSubControl(LPCTSTR name) const;

  void SetPos(RECT rc) override;
  void SetAttribute(LPCTSTR name, LPCTSTR value) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  CControlUI* FindControlAt(POINT pt) override;
  void DoPaint(cairo_t* cr, const RECT& rcPaint) override;
  void ForEachShownPicture(const PictureVisit& visit) override;

 protected:
  // The rectangles of the non-floating children inside the container's inner rectangle.
  virtual void LayoutFlow(const RECT& inner, const std::vector<CControlUI*>& flow);

  std::vector<std::unique_ptr<CControlUI>> m_items;
  RECT m_rcInset{};
};

}  // namespace DuiLib
