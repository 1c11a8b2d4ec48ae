#pragma once
// The program's windows are created as overlapped windows and turned, in WM_CREATE, into
// captionless tool windows without a taskbar button.

#include "win32/Types.h"

// The style both windows are created with: neither WS_POPUP nor WS_CHILD, so an overlapped window
// owned by its owner window, whose caption MakeCaptionlessToolWindow then removes.
constexpr DWORD kPopupCreateStyle = 0x81;

void MakeCaptionlessToolWindow(HWND hwnd);
