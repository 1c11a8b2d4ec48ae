// Windows of other processes through a private Xlib connection, so that any thread may ask
// (GDK's connection belongs to the UI thread). X errors on this connection (a window that went
// away between two calls) are recorded and turned into failures; errors on other connections go
// to whichever handler was installed before (GDK's).
// A window asked about is watched: the server's StructureNotify events keep its state here, so
// that the docking tick's questions every 30 ms cost no round trip to the server (they did, four
// of them, and that was most of the pop-up's idle CPU). The state is as fresh as the events that
// have arrived.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <mutex>

#include "ForeignWindow.h"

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

struct Watched {
  Window frame;  // the outermost ancestor below the root: the WM's frame, or the window
  bool mapped;   // the window itself
  bool frameMapped;
  RECT rect;  // the frame's outer rectangle, in root coordinates
};

// Caller holds g_mutex.
std::map<Window, Watched> g_watched;

RECT OuterRect(int x, int y, int width, int height, int border) {
  return RECT{x, y, x + width + 2 * border, y + height + 2 * border};
}

void Apply(const XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      for (auto& [window, watched] : g_watched) {
        const XConfigureEvent& c = event.xconfigure;
        if (watched.frame == c.window)
          watched.rect = OuterRect(c.x, c.y, c.width, c.height, c.border_width);
      }
      break;
    case MapNotify:
    case UnmapNotify: {
      const Window changed = event.type == MapNotify ? event.xmap.window : event.xunmap.window;
      for (auto& [window, watched] : g_watched) {
        if (window == changed) watched.mapped = event.type == MapNotify;
        if (watched.frame == changed) watched.frameMapped = event.type == MapNotify;
      }
      break;
    }
    case DestroyNotify:
    case ReparentNotify: {
      // Gone, or framed anew: asked afresh next time.
      const Window changed =
          event.type == DestroyNotify ? event.xdestroywindow.window : event.xreparent.window;
      std::erase_if(g_watched, [&](const auto& entry) {
        return entry.first == changed || entry.second.frame == changed;
      });
      break;
    }
    default:
      break;
  }
}

// Caller holds g_mutex: what the server has told so far, without waiting for more. The docking
// tick asks three questions in a row; one read of the socket serves them all.
void DrainEvents(Display* display) {
  static std::chrono::steady_clock::time_point lastDrain;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDrain < std::chrono::milliseconds(1)) return;
  lastDrain = now;
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    Apply(event);
  }
}

// Caller holds g_mutex. The window's state, watched from now on; null when it is no window.
const Watched* Watch(Display* display, Window window) {
  DrainEvents(display);
  if (auto it = g_watched.find(window); it != g_watched.end()) return &it->second;
  // Select first, then ask: a change in between comes both in the answer and as an event.
  XSelectInput(display, window, StructureNotifyMask);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
  Watched watched{window, attributes.map_state != IsUnmapped, true, {}};
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, watched.frame, &root, &parent, &children, &count)) return nullptr;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    watched.frame = parent;
  }
  XWindowAttributes frame = attributes;
  if (watched.frame != window) {
    XSelectInput(display, watched.frame, StructureNotifyMask);
    if (!XGetWindowAttributes(display, watched.frame, &frame)) return nullptr;
    watched.frameMapped = frame.map_state != IsUnmapped;
  }
  watched.rect = OuterRect(frame.x, frame.y, frame.width, frame.height, frame.border_width);
  return &(g_watched[window] = watched);
}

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
  return display && Watch(display, static_cast<Window>(hwnd));
}

bool ForeignIsWindowVisible(HWND hwnd) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  const Watched* watched = Watch(display, static_cast<Window>(hwnd));
  return watched && watched->mapped && watched->frameMapped;
}

bool ForeignGetWindowRect(HWND hwnd, RECT* rect) {
  if (!Plausible(hwnd)) return false;
  std::lock_guard lock(g_mutex);
  Display* display = Connection();
  if (!display) return false;
  const Watched* watched = Watch(display, static_cast<Window>(hwnd));
  if (!watched) return false;
  *rect = watched->rect;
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
  return XSendEvent(display, static_cast<Window>(hwnd), False, NoEventMask, &event) != 0 &&
         Succeeded(display);
}
