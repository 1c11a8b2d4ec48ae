#pragma once
// The browser lives in a module of its own (WebKitGTK is large and slow to start), loaded with
// dlopen when the first browser control is created, so that a run without the web window never
// maps it. The module exports a function that places a browser view in a window's GtkFixed, and
// the count of what its views have refused pages (navigations off the web, downloads, file
// choosers, print dialogs), which is how a caller learns that a refusal has happened.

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
using BrowserRefusalsFn = unsigned long (*)();
inline constexpr char kBrowserRefusalsName[] = "TradeLarkBrowserRefusals";
inline constexpr char kBrowserModuleFile[] = "TradeLarkBrowser.so";

// Loads the module once: beside the executable, else where the build put it. Null when it cannot
// be loaded now; the next call tries again.
CreateBrowserViewFn LoadBrowserModule();
bool IsBrowserModuleLoaded();
// What the module's views have refused pages so far in this process; 0 before it is loaded.
unsigned long BrowserRefusals();

}  // namespace DuiLib
