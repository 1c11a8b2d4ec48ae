#pragma once
// The browser lives in a module of its own (WebKitGTK is large and slow to start), loaded with
// dlopen when the first browser control is created, so that a run without the web window never
// maps it. The module exports one function that places a browser view in a window's GtkFixed.

#include "WebBrowser.h"

typedef struct _GtkWidget GtkWidget;

namespace DuiLib {

class BrowserView {
 public:
  virtual ~BrowserView() = default;
  virtual IWebBrowser2* Browser() = 0;
  // In the coordinates of the window's client area.
  virtual void Place(const RECT& rc) = 0;
  virtual void Show(bool visible) = 0;
};

using CreateBrowserViewFn = BrowserView* (*)(GtkWidget* fixed);
inline constexpr char kCreateBrowserViewName[] = "TradeLarkCreateBrowserView";
inline constexpr char kBrowserModuleFile[] = "TradeLarkBrowser.so";

// Loads the module once: beside the executable, else where the build put it. Null when it cannot
// be loaded now; the next call tries again.
CreateBrowserViewFn LoadBrowserModule();
bool IsBrowserModuleLoaded();

}  // namespace DuiLib
