/*
 * Opens a second connection to the X server of its own and uses it to create override-redirect
 * windows and to read other windows' root geometry, mapping state, atom properties, single pixels
 * and incoming ClientMessages. The methods use display without checking it, so a test must first
 * pass ASSERT_DISPLAY. A failed XOpenDisplay leaves display null, and the destructor then closes
 * nothing. Copying is deleted so that the connection is closed exactly once.
 */
#pragma once
// A second X11 client for window tests: it owns "foreign" windows and looks at ours the way
// another process would. Skips the test when there is no display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/Reaper.h"

class XClient {
 public:
  XClient() : display(XOpenDisplay(nullptr)) {}
  ~XClient() {
    if (display) XCloseDisplay(display);
  }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // override_redirect keeps a window manager from reparenting or moving the window, so it appears
  // at x, y as given; XSync returns only once the server has created it, so other clients can see
  // it at once.
  Window CreateWindow(int x, int y, unsigned width, unsigned height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    return window;
  }

  // Root position and size of a window as the server has it.
  bool Geometry(Window window, int* x, int* y, unsigned* width, unsigned* height) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    Window child = 0;
    // XTranslateCoordinates maps the window's origin into root coordinates through any parents,
    // whereas attributes.x and y would be relative to the parent.
    XTranslateCoordinates(display, window, attributes.root, 0, 0, x, y, &child);
    *width = static_cast<unsigned>(attributes.width);
    *height = static_cast<unsigned>(attributes.height);
    return true;
  }

  bool Viewable(Window window) {
    XWindowAttributes attributes{};
    // IsViewable holds only when the window and all of its ancestors are mapped.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  }

  // The next ClientMessage for one of this client's windows, within the time-out.
  bool NextClientMessage(XClientMessageEvent* out, int timeoutMs = kReaperMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each pass drains the queued events, dropping those that are not ClientMessages, then waits
    // at most 50 ms on the socket, so the deadline is checked at least that often.
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage) {
          *out = event.xclient;
          return true;
        }
      }
      pollfd entry{ConnectionNumber(display), POLLIN, 0};
      poll(&entry, 1, 50);
    }
    return false;
  }

  std::vector<Atom> AtomsOf(Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    // Reads at most 64 atoms; a missing property or one of another type gives an empty vector.
    // Format-32 items arrive as longs on the client, which is the width of Atom, hence the cast.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
      auto* values = reinterpret_cast<Atom*>(data);
      atoms.assign(values, values + count);
      XFree(data);
    }
    return atoms;
  }

  bool HasProperty(Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // One item of any type is enough: a returned type other than None means the property exists,
    // even an empty one.
    const bool found =
        XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        type != None;
    if (data) XFree(data);
    return found;
  }

  Atom Intern(const char* name) { return XInternAtom(display, name, False); }

  // RGB of one pixel of a window.
  unsigned long Pixel(Window window, int x, int y) {
    // A 1x1 grab; the mask keeps the low 24 bits, so ~0ul, returned on failure, can never equal a
    // real pixel.
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  Display* display;
};

#define ASSERT_DISPLAY(client) ASSERT_NE((client).display, nullptr) << "needs an X display"
