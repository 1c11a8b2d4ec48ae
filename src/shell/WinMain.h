#pragma once
// The program's entry: start-up, the main window docked to the host, the message loop, the end.
// Returns the process exit code: 0 when the switch is off or the command line is too short,
// 1 in every other case.

#include "win32/Types.h"

int wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);
