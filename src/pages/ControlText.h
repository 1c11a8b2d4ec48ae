#pragma once
// Texts and picture paths are held as ANSI text and given to the kit as UTF-16. Each setter
// does nothing when the layout lacks the control.

#include <string>

#include "duilib/CControlUI.h"

void SetControlText(DuiLib::CControlUI* control, const std::string& text);
// A skin entry name or a path on disk; the kit reloads a picture rewritten under the same name.
void SetControlImage(DuiLib::CControlUI* control, const std::string& picture);
