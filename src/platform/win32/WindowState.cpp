#include "ForeignWindow.h"
#include "WindowRegistry.h"

BOOL IsWindow(HWND hwnd) {
  if (hwnd == 0) return FALSE;
  if (FindWindowRecord(hwnd)) return TRUE;
  return ForeignIsWindow(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  if (FindWindowRecord(hwnd)) return FALSE;
  return ForeignIsWindowVisible(hwnd) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  if (FindWindowRecord(hwnd)) return FALSE;
  return ForeignShowWindow(hwnd, cmd) ? TRUE : FALSE;
}
