#pragma once
// A container that stacks its non-floating children from the top: each takes its fixed height,
// and those without one share what is left.

#include "CContainerUI.h"

namespace DuiLib {

class CVerticalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

 protected:
  void LayoutFlow(const RECT& inner, const std::vector<CControlUI*>& flow) override;
};

}  // namespace DuiLib
