#pragma once
// What a benchmark paints the pop-up into: a pixmap on the X server (as the real window's frames
// are composited there), or an image surface in memory when asked or when there is no display.

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>

struct PaintTarget {
  static constexpr int kWidth = 384;
  static constexpr int kHeight = 480;

  Display* display = nullptr;
  Pixmap pixmap = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;

  explicit PaintTarget(bool onServer) {
    if (onServer && (display = XOpenDisplay(nullptr))) {
      const int screen = DefaultScreen(display);
      pixmap = XCreatePixmap(display, RootWindow(display, screen), kWidth, kHeight,
                             static_cast<unsigned>(DefaultDepth(display, screen)));
      surface = cairo_xlib_surface_create(display, pixmap, DefaultVisual(display, screen), kWidth,
                                          kHeight);
    } else {
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    }
    cr = cairo_create(surface);
  }
  PaintTarget(const PaintTarget&) = delete;
  PaintTarget& operator=(const PaintTarget&) = delete;
  ~PaintTarget() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (display) {
      XFreePixmap(display, pixmap);
      XCloseDisplay(display);
    }
  }
  // Waits until the server has drawn everything asked of it.
  void Finish() {
    cairo_surface_flush(surface);
    if (display) XSync(display, False);
  }
};
