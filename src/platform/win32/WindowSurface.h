#pragma once
// Inside the layer: the GTK side of one of our top-level windows (its GtkWindow and the GtkFixed
// that fills it). Implemented in WindowGtk.cpp; UI thread only.

#include <memory>

#include "Window.h"

typedef struct _cairo cairo_t;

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
// WS_EX_TOOLWINDOW without WS_EX_APPWINDOW: no taskbar entry; tool windows are of utility type.
void ApplyExtendedStyle(WindowSurface& surface, DWORD exStyle);
void SetClassDoubleClicks(WindowSurface& surface, bool dblclks);

bool SurfaceIsVisible(const WindowSurface& surface);
void SurfaceShow(WindowSurface& surface, bool show, bool activate);
// Root coordinates.
RECT SurfaceRect(const WindowSurface& surface);
// Moves (position: left and top) and/or resizes; either may be null.
void SurfacePlace(WindowSurface& surface, const RECT* position, const SIZE* size);
void SurfaceRaise(WindowSurface& surface);
void SurfaceSetTitle(WindowSurface& surface, LPCWSTR title);
// Returns the previous icon of that size.
HICON SurfaceSetIcon(WindowSurface& surface, bool big, HICON icon);

// Null rect: the whole client area.
void SurfaceInvalidate(WindowSurface& surface, const RECT* rect);
// Inside WM_PAINT only: the draw signal's cairo context, clipped to what needs painting.
cairo_t* SurfaceBeginPaint(WindowSurface& surface, RECT* paintRect);
void SurfaceEndPaint(WindowSurface& surface);
