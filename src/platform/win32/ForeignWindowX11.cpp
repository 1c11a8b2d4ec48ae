#include "ForeignWindow.h"

bool ForeignIsWindow(HWND) { return false; }
bool ForeignIsWindowVisible(HWND) { return false; }
bool ForeignGetWindowRect(HWND, RECT*) { return false; }
bool ForeignSetWindowPos(HWND, int, int, int, int, UINT) { return false; }
bool ForeignShowWindow(HWND, int) { return false; }
bool ForeignPostMessage(HWND, UINT, WPARAM, LPARAM) { return false; }
