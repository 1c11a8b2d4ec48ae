#pragma once
// Inside the layer: windows of other processes, through a private Xlib connection of the layer
// (usable from any thread; X errors of a window that has gone are caught, not fatal).

#include "Window.h"

bool ForeignIsWindow(HWND hwnd);
bool ForeignIsWindowVisible(HWND hwnd);
bool ForeignGetWindowRect(HWND hwnd, RECT* rect);
bool ForeignSetWindowPos(HWND hwnd, int x, int y, int cx, int cy, UINT flags);
bool ForeignShowWindow(HWND hwnd, int cmd);
// A ClientMessage "_WIN32_MESSAGE" (format 32: message, wParam, lParam).
bool ForeignPostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
