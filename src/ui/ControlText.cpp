/*
 * Thin wrappers over the kit's controls that do nothing on null. Texts are converted from ANSI to
 * UTF-16 before they are set, and lookups give null when the container is null.
 */
#include "ControlText.h"

#include "foundation/TextConversion.h"

void SetControlText(DuiLib::CControlUI* control, const std::string& text) {
  if (control) control->SetText(AnsiToUnicode(text).c_str());
}

void SetControlImage(DuiLib::CControlUI* control, const std::string& picture) {
  if (control) control->SetBkImage(AnsiToUnicode(picture).c_str());
}

void ShowControl(DuiLib::CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

DuiLib::CControlUI* Below(DuiLib::CContainerUI* container, const char16_t* name) {
  return container ? container->FindSubControl(name) : nullptr;
}

DuiLib::CContainerUI* ContainerBelow(DuiLib::CContainerUI* container, const char16_t* name) {
  // The cast gives null when the control found is not a container.
  return dynamic_cast<DuiLib::CContainerUI*>(Below(container, name));
}
