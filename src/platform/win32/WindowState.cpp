// Visibility, geometry and text of windows, ours through GTK and foreign ones through Xlib.

#include "ForeignWindow.h"
#include "WindowRegistry.h"

namespace {

// keep holds the record for the caller's scope, so the surface pointer stays valid even if a
// window procedure called meanwhile, such as by WM_SIZE from SurfacePlace, removes the window.
WindowSurface* SurfaceOf(HWND hwnd, std::shared_ptr<WindowRecord>& keep) {
  keep = FindWindowRecord(hwnd);
  return keep ? keep->surface.get() : nullptr;
}

}  // namespace

BOOL IsWindow(HWND hwnd) {
  if (hwnd == 0) return FALSE;
  if (FindWindowRecord(hwnd)) return TRUE;
  return ForeignIsWindow(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::shared_ptr<WindowRecord> record;
  if (WindowSurface* surface = SurfaceOf(hwnd, record))
    return SurfaceIsVisible(*surface) ? TRUE : FALSE;
  // A record without surface is a message-only window: never visible, and the server is not asked
  // about it.
  if (record) return FALSE;
  return ForeignIsWindowVisible(hwnd) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  std::shared_ptr<WindowRecord> record;
  WindowSurface* surface = SurfaceOf(hwnd, record);
  // Returns the previous visibility; every cmd but SW_HIDE shows, and only SW_SHOWNOACTIVATE and
  // SW_SHOWNA show without activating.
  if (!surface) return record ? FALSE : (ForeignShowWindow(hwnd, cmd) ? TRUE : FALSE);
  const BOOL wasVisible = SurfaceIsVisible(*surface) ? TRUE : FALSE;
  const bool activate = cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA;
  SurfaceShow(*surface, cmd != SW_HIDE, activate);
  return wasVisible;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  std::shared_ptr<WindowRecord> record;
  if (WindowSurface* surface = SurfaceOf(hwnd, record)) {
    *rect = SurfaceRect(*surface);
    return TRUE;
  }
  if (record) return FALSE;
  return ForeignGetWindowRect(hwnd, rect) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  RECT window{};
  if (!GetWindowRect(hwnd, &window)) return FALSE;
  *rect = RECT{0, 0, window.right - window.left, window.bottom - window.top};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  std::shared_ptr<WindowRecord> record;
  WindowSurface* surface = SurfaceOf(hwnd, record);
  if (!surface) {
    if (record) return FALSE;
    return ForeignSetWindowPos(hwnd, x, y, cx, cy, flags) ? TRUE : FALSE;
  }
  // SurfacePlace reads only left and top of position.
  const RECT position{x, y, 0, 0};
  const SIZE size{cx, cy};
  SurfacePlace(*surface, (flags & SWP_NOMOVE) ? nullptr : &position,
               (flags & SWP_NOSIZE) ? nullptr : &size);
  // Other insertAfter values leave the stacking as it is.
  if (!(flags & SWP_NOZORDER) && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST))
    SurfaceRaise(*surface);
  // Showing or hiding comes after placing, so a shown window appears at its new place.
  if (flags & SWP_SHOWWINDOW) SurfaceShow(*surface, true, !(flags & SWP_NOACTIVATE));
  if (flags & SWP_HIDEWINDOW) SurfaceShow(*surface, false, false);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  // SWP_NOZORDER makes HWND_TOP moot, and the repaint flag is not used.
  return SetWindowPos(hwnd, HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  std::shared_ptr<WindowRecord> record;
  WindowSurface* surface = SurfaceOf(hwnd, record);
  // A message-only window accepts the text though it has no title to show it in.
  if (!record) return FALSE;
  if (surface) SurfaceSetTitle(*surface, text);
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  std::shared_ptr<WindowRecord> record;
  WindowSurface* surface = SurfaceOf(hwnd, record);
  if (!surface) return FALSE;
  SurfaceInvalidate(*surface, rect);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  std::shared_ptr<WindowRecord> record;
  WindowSurface* surface = SurfaceOf(hwnd, record);
  if (!surface || !ps) return nullptr;
  // The hdc is the cairo context, and it is null outside WM_PAINT's draw.
  ps->hdc = reinterpret_cast<HDC>(SurfaceBeginPaint(*surface, &ps->rcPaint));
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  std::shared_ptr<WindowRecord> record;
  WindowSurface* surface = SurfaceOf(hwnd, record);
  if (!surface || !ps || !ps->hdc) return FALSE;
  SurfaceEndPaint(*surface);
  return TRUE;
}
