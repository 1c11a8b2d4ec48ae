// The "User32.dll" built-in module: process DPI awareness. Aware means GTK's window scaling is
// off (one window pixel is one screen pixel); set before GTK starts, through GDK_SCALE.

#include <gdk/gdkx.h>

#include <cstdlib>

#include "GtkInit.h"
#include "Module.h"

namespace {

bool g_dpiAware = false;

BOOL IsProcessDPIAware() { return g_dpiAware ? TRUE : FALSE; }

BOOL SetProcessDPIAware() {
  g_dpiAware = true;
  if (GtkIsInitialised()) {
    gdk_x11_display_set_window_scale(gdk_display_get_default(), 1);
  } else {
    setenv("GDK_SCALE", "1", 1);
  }
  return TRUE;
}

const BuiltinModule kUser32("User32.dll", {{"IsProcessDPIAware", AsFarProc(&IsProcessDPIAware)},
                                           {"SetProcessDPIAware", AsFarProc(&SetProcessDPIAware)}});

}  // namespace
