/*
 * Clears a window's caption bits and adds sibling and child clipping, then sets the tool-window
 * bit and clears the app-window bit, which keeps the window off the taskbar.
 */
#include "PopupStyle.h"

#include "win32/Window.h"

namespace {

// Every style bit but WS_CAPTION's two (0x00C00000).
constexpr LONG_PTR kClearCaptionMask = 0xFF3FFFFF;

}  // namespace

void MakeCaptionlessToolWindow(HWND hwnd) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  SetWindowLongPtrW(hwnd, GWL_STYLE,
                    (style & kClearCaptionMask) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                    (exStyle | WS_EX_TOOLWINDOW) & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
}
