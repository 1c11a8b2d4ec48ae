#pragma once
// The window messages between the host (LinkHarbor) and the pop-up; both sides include this.

#include "win32/Types.h"

// Posted to the host: wParam the pop-up's window, lParam 0. After creation and each docking move.
constexpr UINT WM_POPUP_ATTACHED = 0x869;
// Posted to the pop-up when the host process has ended (by the watcher thread; any sender).
constexpr UINT WM_HOST_EXITED = 0x8B2;
// From the host: show the pop-up at (wParam, lParam) in screen pixels.
constexpr UINT WM_HOST_PLACE = 0x8B3;
