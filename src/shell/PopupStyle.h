#pragma once
// The program's windows are created as overlapped windows and turned, in WM_CREATE, into
// captionless tool windows without a taskbar button.

#include "win32/Types.h"

void MakeCaptionlessToolWindow(HWND hwnd);
