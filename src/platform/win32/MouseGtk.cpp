#include <gdk/gdk.h>

#include "GtkInit.h"
#include "WindowRegistry.h"

namespace {
HWND g_capture = 0;
}

// GTK's implicit grab already keeps a pressed pointer's events with the window it went down in,
// which is all the kit asks of a capture; the handle is kept for GetCapture's sake.
HWND SetCapture(HWND hwnd) { return std::exchange(g_capture, hwnd); }

BOOL ReleaseCapture() {
  g_capture = 0;
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point || !EnsureGtk()) return FALSE;
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  *point = POINT{x, y};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  RECT rect{};
  if (!point || !GetWindowRect(hwnd, &rect)) return FALSE;
  point->x -= rect.left;
  point->y -= rect.top;
  return TRUE;
}
