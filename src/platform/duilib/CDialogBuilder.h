#pragma once
// Builds a control tree from a layout: a Window element (size, mininfo, maxinfo, caption,
// bktrans) with its Font elements and one root control. Layouts are read from the skin archive
// first, then from disk, or given as XML text. Element kinds the kit does not know go to the
// callback, or are skipped with their children; attributes it does not know are ignored. So are
// controls nested more than 64 levels deep, with their children.

#include "UIDefines.h"

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

class IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(LPCTSTR className) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
 public:
  // The root control (owned by the caller until AttachDialog or its parent takes it), or null
  // when the layout is missing or malformed. The Window element's settings and fonts go to
  // manager; with a parent container the root is added to it.
  CControlUI* Create(STRINGorID xml, LPCTSTR type = nullptr,
                     IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                     CControlUI* parent = nullptr);
};

}  // namespace DuiLib
