#pragma once
// Top-level windows on X11 through GTK3. HWND is the X11 window id; the layer keeps a table of
// this process's windows, and the calls that take an HWND also work on foreign windows where
// Windows would allow it (IsWindow, IsWindowVisible, GetWindowRect, SetWindowPos, ShowWindow,
// PostMessageW). Every call here is made on the UI thread unless it says otherwise.

#include "Messages.h"
#include "Types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  HINSTANCE hInstance;
  HICON hIcon;
  LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The drawing context of a paint: the cairo_t* of the window's draw (reinterpret_cast it), in
// client coordinates and clipped to rcPaint, valid until EndPaint.
struct HDC__;
using HDC = HDC__*;

struct PAINTSTRUCT {
  HDC hdc;
  RECT rcPaint;
};

ATOM RegisterClassW(const WNDCLASSW* wc);
// FALSE for a name not registered. The copy's lpszClassName is className.
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);
// The class's windows keep their procedure. FALSE for a name not registered.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// Sends WM_NCCREATE (lParam: CREATESTRUCTW*), WM_CREATE and WM_SIZE before it returns; 0 on
// failure. SetWindowPos and MoveWindow send WM_SIZE before they return when the size changes.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND owner, HMENU menu, HINSTANCE instance,
                     LPVOID param);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends WM_DESTROY, then WM_NCDESTROY; the handle is dead afterwards.
BOOL DestroyWindow(HWND hwnd);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
// Root coordinates, including the window manager's frame when there is one.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

// Painting: InvalidateRect queues a WM_PAINT for the union of the invalid rectangles (null: the
// whole client area); WM_PAINT arrives from GTK's draw, before the window's child widgets (the
// browser) draw above it. BeginPaint/EndPaint bracket the drawing inside WM_PAINT; outside it
// BeginPaint gives null.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// Mouse: WM_MOUSEMOVE, WM_LBUTTONDOWN/UP/DBLCLK carry client coordinates in lParam
// (MAKELPARAM(x, y)); WM_MOUSELEAVE arrives when the pointer leaves the window.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
BOOL GetCursorPos(POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);

// Messages. PostMessageW may be called from any thread; to a foreign window it goes out as an
// X11 ClientMessage "_WIN32_MESSAGE". SendMessageW from a thread other than the UI thread
// blocks until the UI thread has handled the message, and returns 0 when the window is destroyed
// meanwhile.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Serves messages sent from other threads while it waits; the filters are not supported (every
// caller of this program passes none).
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Does not block: runs what is due, then gives the first posted message, if any (filters are
// not supported, as with GetMessageW).
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
void PostQuitMessage(int exitCode);

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// An icon resource (type "ICON", a PNG); the HICON is a GdkPixbuf* kept for the process's life.
// WM_SETICON (wParam ICON_BIG or ICON_SMALL, lParam the HICON) puts it on the window.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
inline LPCWSTR MAKEINTRESOURCEW(UINT_PTR id) { return reinterpret_cast<LPCWSTR>(id); }
