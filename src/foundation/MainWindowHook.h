#pragma once
// The one window that serves the foundation: it receives WM_OBSERVER_DISPATCH from the event bus
// and the ID_TIMER_MANAGER window timer. The main window fills the hook when its system window
// exists and clears it when that window goes, before its object is freed; tests fill it with a
// window of their own. Any thread may read it: a worker finishing at shut-down sees either a live
// handle (SendMessageW to a window destroyed meanwhile returns 0) or none, never a freed object.

#include "win32/Types.h"

// UI thread. A window set here also starts the software timers' window timer when timers are
// already waiting.
void SetMainWindowHandle(HWND hwnd);
// 0 while no main window exists.
HWND GetMainWindowHandle();
