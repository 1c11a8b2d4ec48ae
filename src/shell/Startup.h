#pragma once
// Start-up of the pop-up: the switch in server.ini, the host's command line, the skin archive.
// UI thread; the globals are written before the main window and the watcher thread exist.

#include <string>

#include "win32/Types.h"

// The host's process (-pid), its top-level window (-hwnd) and the DPI switch (-dpi, "1" = on).
extern DWORD g_hostPid;
extern HWND g_hostWnd;
extern std::string g_dpiSwitch;

// server.ini beside the executable, [Other] ShowTradeLark; missing file or key counts as on.
bool IsShowEnabled();
// Splits GetCommandLineA on blanks (quotes mean nothing) and fills the globals; false with
// fewer than two tokens.
bool ParseCommandLine();
bool ParseCommandLineText(const std::string& commandLine);
// SetProcessDPIAware when User32 offers IsProcessDPIAware and the switch is exactly "1".
void ApplyDpiSwitch();
// The skin archive (resource "SKIN" kSkinResourceId) into the kit, then CoInitialize: 1, or -1 on
// failure.
int LoadSkin(HINSTANCE instance);
