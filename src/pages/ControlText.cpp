/*
 * Both setters convert with AnsiToUnicode and pass the converted buffer to the control's own
 * setter.
 */
#include "ControlText.h"

#include "foundation/TextConversion.h"

void SetControlText(DuiLib::CControlUI* control, const std::string& text) {
  if (control) control->SetText(AnsiToUnicode(text).c_str());
}

void SetControlImage(DuiLib::CControlUI* control, const std::string& picture) {
  if (control) control->SetBkImage(AnsiToUnicode(picture).c_str());
}
