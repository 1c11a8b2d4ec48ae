#pragma once
// A container that lines its non-floating children up from the left: each takes its fixed
// width, and those without one share what is left.

#include "CContainerUI.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

 protected:
  void LayoutFlow(const RECT& inner, const std::vector<CControlUI*>& flow) override;
};

}  // namespace DuiLib
