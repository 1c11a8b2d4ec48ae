// Our top-level windows as GtkWindows: undecorated, placed by root coordinates, the owner as
// WM_TRANSIENT_FOR, the tool-window style as skip-taskbar and utility type. GTK's signals
// become window messages: draw → WM_PAINT (BeginPaint hands out the signal's cairo context,
// clipped to what was invalidated), pointer events → WM_MOUSEMOVE / WM_LBUTTON* / WM_MOUSELEAVE,
// the window manager's close → WM_CLOSE, and "_WIN32_MESSAGE"
// ClientMessages from other processes → posted window messages.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "GtkBridge.h"
#include "GtkInit.h"
#include "WindowRegistry.h"
#include "WindowSurface.h"

// Per-window GTK state, owned by the window's record through WindowSurfacePtr; the signal handlers
// that need it look the handle up again rather than holding a pointer.
struct WindowSurface {
  // The X11 id of the realized GtkWindow; also the user data of every handler and of the X event
  // filter, and the key the deleter disconnects them by.
  HWND hwnd = 0;
  GtkWidget* window = nullptr;
  // The GtkFixed filling the window: drawing and invalidation go through it, and it is handed out
  // to hold child widgets.
  GtkWidget* fixed = nullptr;
  // Root coordinates, as last placed: nobody but the program moves or sizes these undecorated
  // windows, and Windows programs expect the new place at once, not when the server confirms it.
  RECT rect{};
  // Set through SetClassDoubleClicks; only then does a left double press become WM_LBUTTONDBLCLK.
  bool dblclks = false;
  cairo_t* paintContext = nullptr;  // set while WM_PAINT runs inside the draw signal
  // The clip of the current draw in client coordinates, handed out as the paint rectangle by
  // SurfaceBeginPaint.
  RECT paintRect{};
  // Both icons are kept so that a small icon set after a big one does not replace it in GTK; see
  // SurfaceSetIcon.
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
};

namespace {

// Interned once per process by the first CreateWindowSurface, before any filter is added.
Atom g_win32Atom = None;

// Null for a handle not in the registry and for a record without surface, which is a message-only
// window.
WindowSurface* SurfaceOf(HWND hwnd) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
  return record ? record->surface.get() : nullptr;
}

// Handles travel through GTK as gpointer user data: the X id widened to a pointer and narrowed
// back here.
HWND HandleOf(gpointer data) { return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(data)); }

// Maps GDK pointer state to MK_* bits; the middle button and other modifiers are dropped. For
// example, button 1 held with Shift gives 0x0001 | 0x0004 = 0x0005.
WPARAM MouseKeys(guint state) {
  WPARAM keys = 0;
  if (state & GDK_BUTTON1_MASK) keys |= 0x0001;  // MK_LBUTTON
  if (state & GDK_BUTTON3_MASK) keys |= 0x0002;  // MK_RBUTTON
  if (state & GDK_SHIFT_MASK) keys |= 0x0004;
  if (state & GDK_CONTROL_MASK) keys |= 0x0008;
  return keys;
}

// Truncates GDK's fractional coordinates and packs x into the low word and y into the high word,
// so (12.8, 40.3) becomes MAKELPARAM(12, 40).
LPARAM PointParam(double x, double y) {
  return MAKELPARAM(static_cast<int>(x), static_cast<int>(y));
}

// Runs WM_PAINT synchronously inside GTK's draw of the GtkFixed; the signal's context is exposed
// only for the length of that call so that BeginPaint can find it.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  const HWND hwnd = HandleOf(data);
  WindowSurface* surface = SurfaceOf(hwnd);
  if (!surface) return FALSE;
  GdkRectangle clip{};
  // No clip rectangle means nothing to paint, so the procedure is not called.
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return FALSE;
  surface->paintContext = cr;
  // Cairo's x, y, width and height become a RECT's edges: a clip at (10, 20) of 30 by 40 gives
  // {10, 20, 40, 60}.
  surface->paintRect = RECT{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height};
  CallWindowProcedure(hwnd, WM_PAINT, 0, 0);
  // Looked up again because the window procedure may have destroyed the window, removing its
  // record and with it this surface.
  if (WindowSurface* still = SurfaceOf(hwnd)) still->paintContext = nullptr;
  return FALSE;  // the GtkFixed then draws its children (the browser) above
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  CallWindowProcedure(HandleOf(data), WM_MOUSEMOVE, MouseKeys(event->state),
                      PointParam(event->x, event->y));
  return FALSE;
}

// Serves both the press and release signals; buttons other than 1 and 3, and triple presses,
// produce no message.
gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  const HWND hwnd = HandleOf(data);
  WindowSurface* surface = SurfaceOf(hwnd);
  if (!surface) return FALSE;
  UINT msg = 0;
  if (event->type == GDK_BUTTON_PRESS) {
    msg = event->button == 1 ? WM_LBUTTONDOWN : event->button == 3 ? WM_RBUTTONDOWN : 0;
  } else if (event->type == GDK_2BUTTON_PRESS) {
    // GTK has already given the second press; a class with CS_DBLCLKS hears it named as such too.
    msg = event->button == 1 && surface->dblclks ? WM_LBUTTONDBLCLK : 0;
  } else if (event->type == GDK_BUTTON_RELEASE) {
    msg = event->button == 1 ? WM_LBUTTONUP : event->button == 3 ? WM_RBUTTONUP : 0;
  }
  if (msg) CallWindowProcedure(hwnd, msg, MouseKeys(event->state), PointParam(event->x, event->y));
  return FALSE;
}

// GDK_NOTIFY_INFERIOR means the pointer went into a child window while still over this one, so it
// does not count as leaving.
gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  if (event->detail != GDK_NOTIFY_INFERIOR)
    CallWindowProcedure(HandleOf(data), WM_MOUSELEAVE, 0, 0);
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  CallWindowProcedure(HandleOf(data), WM_CLOSE, 0, 0);
  return TRUE;  // WM_CLOSE decides; GTK must not destroy the window itself
}

// Filters only this window's GdkWindow; anything but a 32-bit-format _WIN32_MESSAGE ClientMessage
// goes on to GDK untouched.
GdkFilterReturn OnXEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != ClientMessage || event->xclient.message_type != g_win32Atom ||
      event->xclient.format != 32) {
    return GDK_FILTER_CONTINUE;
  }
  // The words travel as 32 bits: wParam comes back unsigned, lParam with its sign.
  const long* l = event->xclient.data.l;
  // Posted rather than called, so the procedure gets it through the message queue; l[0] is the
  // message, l[1] wParam and l[2] lParam. For example, l[1] = -1 gives wParam 0xFFFFFFFF, and l[2]
  // = -1 gives lParam -1.
  PostMessageW(HandleOf(data), static_cast<UINT>(l[0]),
               static_cast<WPARAM>(static_cast<std::uint32_t>(l[1])),
               static_cast<LPARAM>(static_cast<std::int32_t>(l[2])));
  return GDK_FILTER_REMOVE;
}

// A null owner sets no hint. An owner of ours is linked through GTK; any other handle is taken as
// a foreign X window id.
void ApplyOwner(WindowSurface& surface, HWND owner) {
  if (!owner) return;
  if (WindowSurface* ours = SurfaceOf(owner)) {
    gtk_window_set_transient_for(GTK_WINDOW(surface.window), GTK_WINDOW(ours->window));
    return;
  }
  // Needs the realized GdkWindow, which is why CreateWindowSurface calls this after
  // gtk_widget_realize.
  GdkWindow* gdkWindow = gtk_widget_get_window(surface.window);
  Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
  // The foreign window may already be gone, and the trap makes GDK drop the X error that would
  // follow.
  gdk_x11_display_error_trap_push(gdk_window_get_display(gdkWindow));
  XSetTransientForHint(display, GDK_WINDOW_XID(gdkWindow), static_cast<Window>(owner));
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(gdkWindow));
}

// Converts a zero-terminated UTF-16 text; null text and text GLib cannot convert, such as a lone
// surrogate, both give an empty string.
std::string Utf8(LPCWSTR text) {
  if (!text) return {};
  glong length = 0;
  while (text[length]) ++length;
  gchar* utf8 =
      g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text), length, nullptr, nullptr, nullptr);
  std::string out = utf8 ? utf8 : "";
  g_free(utf8);
  return out;
}

}  // namespace

// Disconnects every handler whose data is this handle before destroying, so no signal emitted
// during destruction reaches the window procedure.
void WindowSurfaceDeleter::operator()(WindowSurface* surface) const {
  if (surface->window) {
    if (GdkWindow* gdkWindow = gtk_widget_get_window(surface->window)) {
      gdk_window_remove_filter(gdkWindow, &OnXEvent, reinterpret_cast<gpointer>(surface->hwnd));
    }
    g_signal_handlers_disconnect_matched(surface->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                         nullptr, reinterpret_cast<gpointer>(surface->hwnd));
    g_signal_handlers_disconnect_matched(surface->fixed, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                         nullptr, reinterpret_cast<gpointer>(surface->hwnd));
    gtk_widget_destroy(surface->window);
    // The X window must be gone before anyone asks the server about the handle again.
    gdk_display_sync(gdk_display_get_default());
  }
  delete surface;
}

// Builds the GtkWindow hidden. Geometry and style are set before realize, then the handle becomes
// the X id, the handlers are connected with it as data, and the owner is applied last. Returns
// null only when EnsureGtk fails.
WindowSurfacePtr CreateWindowSurface(WindowRecord& record, const CREATESTRUCTW& create,
                                     HWND* hwnd) {
  if (!EnsureGtk()) return nullptr;
  WindowSurfacePtr surface(new WindowSurface);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  surface->window = window;
  surface->fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), surface->fixed);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_title(GTK_WINDOW(window), Utf8(create.lpszName).c_str());
  gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                    GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK |
                                    GDK_ENTER_NOTIFY_MASK);
  // CW_USEDEFAULT in x stands for both coordinates, and a size that is CW_USEDEFAULT or not
  // positive becomes 100. For example, x = CW_USEDEFAULT, cx = 300 and cy = 0 give rect {0, 0,
  // 300, 100}.
  const bool useDefault = create.x == CW_USEDEFAULT;
  const int x = useDefault ? 0 : create.x;
  const int y = useDefault ? 0 : create.y;
  const int width = create.cx == CW_USEDEFAULT || create.cx <= 0 ? 100 : create.cx;
  const int height = create.cy == CW_USEDEFAULT || create.cy <= 0 ? 100 : create.cy;
  surface->rect = RECT{x, y, x + width, y + height};
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  // Runs while the window is unmapped, the only time ApplyExtendedStyle sets the type hint.
  ApplyExtendedStyle(*surface, create.dwExStyle);
  // Only the GtkFixed is shown; the window stays hidden until ShowWindow or SWP_SHOWWINDOW.
  gtk_widget_show(surface->fixed);
  // Realizing creates the X window without mapping it, so its id exists before the window can be
  // seen.
  gtk_widget_realize(window);

  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  // The handle is the X window id, which lets other processes address it with ClientMessages and
  // lets foreign handles be treated as X ids.
  surface->hwnd = static_cast<HWND>(GDK_WINDOW_XID(gdkWindow));
  *hwnd = surface->hwnd;
  if (g_win32Atom == None)
    g_win32Atom = XInternAtom(GDK_WINDOW_XDISPLAY(gdkWindow), "_WIN32_MESSAGE", False);

  gpointer data = reinterpret_cast<gpointer>(surface->hwnd);
  g_signal_connect(surface->fixed, "draw", G_CALLBACK(OnDraw), data);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), data);
  g_signal_connect(window, "button-press-event", G_CALLBACK(OnButton), data);
  g_signal_connect(window, "button-release-event", G_CALLBACK(OnButton), data);
  g_signal_connect(window, "leave-notify-event", G_CALLBACK(OnLeave), data);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), data);
  gdk_window_add_filter(gdkWindow, &OnXEvent, data);
  ApplyOwner(*surface, record.owner);
  return surface;
}

// May run again on a mapped window, where only the type hint is left alone. For example,
// WS_EX_TOOLWINDOW | WS_EX_APPWINDOW keeps the taskbar and pager entries but still gives the
// utility type.
void ApplyExtendedStyle(WindowSurface& surface, DWORD exStyle) {
  const bool tool = exStyle & WS_EX_TOOLWINDOW;
  const bool app = exStyle & WS_EX_APPWINDOW;
  GtkWindow* window = GTK_WINDOW(surface.window);
  gtk_window_set_skip_taskbar_hint(window, tool && !app);
  gtk_window_set_skip_pager_hint(window, tool && !app);
  if (!gtk_widget_get_mapped(surface.window)) {
    gtk_window_set_type_hint(window,
                             tool ? GDK_WINDOW_TYPE_HINT_UTILITY : GDK_WINDOW_TYPE_HINT_NORMAL);
  }
  // A missing WS_EX_TOPMOST clears keep-above, so each call sets it one way or the other.
  gtk_window_set_keep_above(window, (exStyle & WS_EX_TOPMOST) != 0);
}

void SetClassDoubleClicks(WindowSurface& surface, bool dblclks) { surface.dblclks = dblclks; }

// ---- geometry and visibility of our own windows

bool SurfaceIsVisible(const WindowSurface& surface) {
  return gtk_widget_get_visible(surface.window);
}

// Hiding leaves rect untouched, so the next show puts the window back there.
void SurfaceShow(WindowSurface& surface, bool show, bool activate) {
  if (!show) {
    gtk_widget_hide(surface.window);
    return;
  }
  // focus_on_map tells the window manager whether mapping should take focus; present also raises
  // and focuses an activated window.
  gtk_window_set_focus_on_map(GTK_WINDOW(surface.window), activate);
  // GTK may forget a hidden window's place; put it back where we last left it.
  gtk_window_move(GTK_WINDOW(surface.window), surface.rect.left, surface.rect.top);
  gtk_widget_show(surface.window);
  if (activate) gtk_window_present(GTK_WINDOW(surface.window));
}

RECT SurfaceRect(const WindowSurface& surface) { return surface.rect; }

// Position comes first and keeps the old size; size comes second and keeps the possibly new left
// and top. For example, rect {10, 10, 110, 60} with position (50, 20) and size 200 by 100 gives
// {50, 20, 150, 70}, then {50, 20, 250, 120}, then WM_SIZE with MAKELPARAM(200, 100).
void SurfacePlace(WindowSurface& surface, const RECT* position, const SIZE* size) {
  GtkWindow* window = GTK_WINDOW(surface.window);
  if (position) {
    const LONG width = surface.rect.right - surface.rect.left;
    const LONG height = surface.rect.bottom - surface.rect.top;
    surface.rect =
        RECT{position->left, position->top, position->left + width, position->top + height};
    gtk_window_move(window, position->left, position->top);
  }
  // A width or height of zero or less leaves the size as it is.
  if (size && size->cx > 0 && size->cy > 0) {
    // Compared before rect changes; an equal size is still applied to GTK but sends no WM_SIZE.
    const bool changed = size->cx != surface.rect.right - surface.rect.left ||
                         size->cy != surface.rect.bottom - surface.rect.top;
    surface.rect.right = surface.rect.left + size->cx;
    surface.rect.bottom = surface.rect.top + size->cy;
    gtk_window_set_default_size(window, size->cx, size->cy);
    gtk_window_resize(window, size->cx, size->cy);
    // As on Windows, the window hears of its new size before the call returns.
    if (changed) CallWindowProcedure(surface.hwnd, WM_SIZE, 0, MAKELPARAM(size->cx, size->cy));
  }
}

void SurfaceRaise(WindowSurface& surface) {
  if (GdkWindow* gdkWindow = gtk_widget_get_window(surface.window)) gdk_window_raise(gdkWindow);
}

void SurfaceSetTitle(WindowSurface& surface, LPCWSTR title) {
  gtk_window_set_title(GTK_WINDOW(surface.window), Utf8(title).c_str());
}

// GTK shows the big icon whenever one is set, and the small one only while no big icon is set. For
// example, small A with no big gives GTK A; big B then gives B; a later small C changes the slot
// but GTK keeps B.
HICON SurfaceSetIcon(WindowSurface& surface, bool big, HICON icon) {
  HICON& slot = big ? surface.bigIcon : surface.smallIcon;
  HICON previous = slot;
  slot = icon;
  if (big || !surface.bigIcon) gtk_window_set_icon(GTK_WINDOW(surface.window), GDK_PIXBUF(icon));
  return previous;
}

// ---- painting

void SurfaceInvalidate(WindowSurface& surface, const RECT* rect) {
  // A null rect invalidates the whole GtkFixed; the redraw arrives later through OnDraw as
  // WM_PAINT.
  if (!rect) {
    gtk_widget_queue_draw(surface.fixed);
    return;
  }
  // An empty or inverted rectangle, such as {5, 5, 5, 20}, queues nothing.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return;
  gtk_widget_queue_draw_area(surface.fixed, rect->left, rect->top, rect->right - rect->left,
                             rect->bottom - rect->top);
}

// Non-null only while OnDraw runs WM_PAINT; otherwise paintRect is left unwritten. cairo_save lets
// SurfaceEndPaint undo the procedure's changes to the shared context before GTK draws the children
// with it.
cairo_t* SurfaceBeginPaint(WindowSurface& surface, RECT* paintRect) {
  if (!surface.paintContext) return nullptr;
  cairo_save(surface.paintContext);
  *paintRect = surface.paintRect;
  return surface.paintContext;
}

void SurfaceEndPaint(WindowSurface& surface) {
  // Restores only when a context is set, matching the save in SurfaceBeginPaint.
  if (surface.paintContext) cairo_restore(surface.paintContext);
}

// Null for a handle not ours and for a message-only window.
GtkWidget* GetWindowFixedContainer(HWND hwnd) {
  WindowSurface* surface = SurfaceOf(hwnd);
  return surface ? surface->fixed : nullptr;
}
