#pragma once
// Helpers on the controls of a built layout, for the shell and the pages alike. Texts and
// picture paths are held as ANSI text and given to the kit as UTF-16. Each helper does nothing
// (or gives null) when the layout lacks the control.

#include <string>

#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"

void SetControlText(DuiLib::CControlUI* control, const std::string& text);
// A skin entry name or a path on disk; the kit reloads a picture rewritten under the same name.
void SetControlImage(DuiLib::CControlUI* control, const std::string& picture);
void ShowControl(DuiLib::CControlUI* control, bool visible);

// A named control below container, or null.
DuiLib::CControlUI* Below(DuiLib::CContainerUI* container, const char16_t* name);
// The same, when that control is a container.
DuiLib::CContainerUI* ContainerBelow(DuiLib::CContainerUI* container, const char16_t* name);
