#pragma once
// Inside the layer: the GTK side of one of our top-level windows (its GtkWindow, the GtkFixed
// that fills it, the pending invalid region). Implemented in WindowGtk.cpp.

#include <memory>

#include "Window.h"

struct WindowRecord;
struct WindowSurface;
// Destroying the surface destroys the GtkWindow.
struct WindowSurfaceDeleter {
  void operator()(WindowSurface* surface) const;
};
using WindowSurfacePtr = std::unique_ptr<WindowSurface, WindowSurfaceDeleter>;

// Makes the GtkWindow for a new window and gives its X11 id in *hwnd; null when GTK cannot open
// the display.
WindowSurfacePtr CreateWindowSurface(WindowRecord& record, const CREATESTRUCTW& create, HWND* hwnd);
// WS_EX_TOOLWINDOW: no taskbar entry, utility type.
void ApplyExtendedStyle(WindowSurface& surface, DWORD exStyle);
