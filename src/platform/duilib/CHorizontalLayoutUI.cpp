/*
 * Places a horizontal layout's children side by side: SplitExtent turns their fixed widths into
 * widths across the inner rectangle, and each child is set at the running left edge.
 */
#include "CHorizontalLayoutUI.h"

#include "LinearLayout.h"

namespace DuiLib {

LPCTSTR CHorizontalLayoutUI::GetClass() const { return u"HorizontalLayoutUI"; }

void* CHorizontalLayoutUI::GetInterface(LPCTSTR name) {
  if (name && CDuiString(name) == u"HorizontalLayout") return this;
  return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::LayoutFlow(const RECT& inner, const std::vector<CControlUI*>& flow) {
  std::vector<int> fixed;
  // Hidden children are passed to SplitExtent as -1 instead of their fixed width.
  for (CControlUI* item : flow) fixed.push_back(item->IsVisible() ? item->GetFixedWidth() : -1);
  std::vector<int> widths = SplitExtent(inner.right - inner.left, fixed);
  LONG left = inner.left;
  for (size_t i = 0; i < flow.size(); ++i) {
    // A positive fixed height is kept with the child top-aligned; otherwise the child fills the
    // inner height, so an inner top of 20 and bottom of 70 give 50.
    int height =
        flow[i]->GetFixedHeight() > 0 ? flow[i]->GetFixedHeight() : inner.bottom - inner.top;
    flow[i]->SetPos({left, inner.top, left + widths[i], inner.top + height});
    left += widths[i];
  }
}

}  // namespace DuiLib
