/*
 * Positions the flow children one below another inside inner, taking each height from SplitExtent
 * and each width from the child's fixed width, or else the full inner width.
 */
#include "CVerticalLayoutUI.h"

#include "LinearLayout.h"

namespace DuiLib {

LPCTSTR CVerticalLayoutUI::GetClass() const { return u"VerticalLayoutUI"; }

void* CVerticalLayoutUI::GetInterface(LPCTSTR name) {
  if (name && CDuiString(name) == u"VerticalLayout") return this;
  return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::LayoutFlow(const RECT& inner, const std::vector<CControlUI*>& flow) {
  std::vector<int> fixed;
  // A hidden child passes -1, so it gets height 0 and top does not move past it.
  for (CControlUI* item : flow) fixed.push_back(item->IsVisible() ? item->GetFixedHeight() : -1);
  std::vector<int> heights = SplitExtent(inner.bottom - inner.top, fixed);
  LONG top = inner.top;
  for (size_t i = 0; i < flow.size(); ++i) {
    int width = flow[i]->GetFixedWidth() > 0 ? flow[i]->GetFixedWidth() : inner.right - inner.left;
    flow[i]->SetPos({inner.left, top, inner.left + width, top + heights[i]});
    top += heights[i];
  }
}

}  // namespace DuiLib
