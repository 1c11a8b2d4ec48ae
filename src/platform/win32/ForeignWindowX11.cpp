// Windows of other processes through a private Xlib connection, so that any thread may ask
// (GDK's connection belongs to the UI thread). X errors on this connection (a window that went
// away between two calls) are recorded and turned into failures; errors on other connections go
// to whichever handler was installed before (GDK's).

#include "ForeignWindow.h"

#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

std::mutex g_mutex;
Display* g_display = nullptr;
bool g_openFailed = false;
int g_lastError = 0;
XErrorHandler g_previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (display == g_display) {
    g_lastError = error->error_code;
    return 0;
  }
  return g_previousHandler ? g_previousHandler(display, error) : 0;
}

// Caller holds g_mutex. GTK may install its own handler after ours (it is initialised on
// demand), so ours goes back on top, chaining to it, whenever it is no longer there.
Display* Connection() {
  if (!g_display && !g_openFailed) {
    g_display = XOpenDisplay(nullptr);
    g_openFailed = g_display == nullptr;
  }
  if (g_display) {
    XErrorHandler previous = XSetErrorHandler(&OnXError);
    if (previous != &OnXError) g_previousHandler = previous;
  }
  g_lastError = 0;
  return g_display;
}

// X11 ids are 29 bits; a larger handle (a message-only window that is gone) is no X window.
bool Plausible(HWND hwnd) { return hwnd != 0 && hwnd <= 0x1FFFFFFF; }

// Caller holds g_mutex; true when nothing failed since Connection(). Only needed after requests
// without a reply: a request with one (attributes, tree, coordinates) reports its error itself.
bool Succeeded(Display* display) {
  XSync(display, False);
  return g_lastError == 0;
}

}  // namespace

bool ForeignIsWindow(HWND hwnd) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, static_cast<Window>(hwnd), &attributes) != 0;
}

bool ForeignIsWindowVisible(HWND hwnd) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, static_cast<Window>(hwnd), &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

bool ForeignGetWindowRect(HWND hwnd, RECT* rect) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  // The outermost ancestor below the root is the window manager's frame, when there is one.
  Window frame = static_cast<Window>(hwnd);
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, frame, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  // The frame's parent is the root, so its geometry is already in root coordinates.
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, frame, &root, &x, &y, &width, &height, &border, &depth)) return false;
  *rect = RECT{x, y, x + static_cast<LONG>(width + 2 * border), y + static_cast<LONG>(height + 2 * border)};
  return true;
}

bool ForeignSetWindowPos(HWND hwnd, int x, int y, int cx, int cy, UINT flags) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  const Window window = static_cast<Window>(hwnd);
  if (!(flags & SWP_NOMOVE) && !(flags & SWP_NOSIZE) && cx > 0 && cy > 0) {
    XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
  } else if (!(flags & SWP_NOMOVE)) {
    XMoveWindow(display, window, x, y);
  } else if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) {
    XResizeWindow(display, window, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
  }
  if (flags & SWP_SHOWWINDOW) XMapWindow(display, window);
  if (flags & SWP_HIDEWINDOW) XUnmapWindow(display, window);
  return Succeeded(display);
}

bool ForeignShowWindow(HWND hwnd, int cmd) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, static_cast<Window>(hwnd), &attributes)) return false;
  if (cmd == SW_HIDE) {
    XUnmapWindow(display, static_cast<Window>(hwnd));
  } else {
    XMapWindow(display, static_cast<Window>(hwnd));
  }
  Succeeded(display);
  return attributes.map_state != IsUnmapped;
}

bool ForeignPostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(hwnd);
  event.xclient.message_type = XInternAtom(display, "_WIN32_MESSAGE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(msg);
  event.xclient.data.l[1] = static_cast<long>(wParam);
  event.xclient.data.l[2] = static_cast<long>(lParam);
  return XSendEvent(display, static_cast<Window>(hwnd), False, NoEventMask, &event) != 0 && Succeeded(display);
}
