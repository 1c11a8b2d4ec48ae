// The browser module: a WebKitWebView in a window's GtkFixed behind the IWebBrowser2 face.
// Built as a shared module of its own and loaded by the kit only when a browser is needed.

// The layer's Win32 types first: GLib's TRUE and FALSE macros would break their definitions.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>

#include "BrowserModule.h"

namespace {

constexpr HRESULT kOk = 0;
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002);
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);

class WebKitBrowser final : public IWebBrowser2 {
 public:
  explicit WebKitBrowser(WebKitWebView* view) : m_view(view) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return kInvalidArg;
    if (IsEqualGUID(iid, IID_IWebBrowser2) || IsEqualGUID(iid, IID_IUnknown)) {
      AddRef();
      *object = this;
      return kOk;
    }
    *object = nullptr;
    return kNoInterface;
  }
  // The view owns the browser; the count is kept for callers that pair their calls.
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return m_refs > 0 ? --m_refs : 0; }

  HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    if (!url) return kInvalidArg;
    gchar* utf8 =
        g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(url), -1, nullptr, nullptr, nullptr);
    if (!utf8) return kInvalidArg;
    webkit_web_view_load_uri(m_view, utf8);
    g_free(utf8);
    return kOk;
  }
  HRESULT GoBack() override {
    if (webkit_web_view_can_go_back(m_view)) webkit_web_view_go_back(m_view);
    return kOk;
  }
  HRESULT Refresh() override {
    webkit_web_view_reload(m_view);
    return kOk;
  }

 private:
  WebKitWebView* m_view;
  std::atomic<ULONG> m_refs{0};
};

class WebKitBrowserView final : public DuiLib::BrowserView {
 public:
  explicit WebKitBrowserView(GtkWidget* fixed)
      : m_fixed(fixed), m_widget(webkit_web_view_new()), m_browser(WEBKIT_WEB_VIEW(m_widget)) {
    g_object_ref_sink(m_widget);
    gtk_fixed_put(GTK_FIXED(m_fixed), m_widget, 0, 0);
  }
  ~WebKitBrowserView() override {
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
  }

  IWebBrowser2* Browser() override { return &m_browser; }
  void Place(const RECT& rc) override {
    gtk_fixed_move(GTK_FIXED(m_fixed), m_widget, rc.left, rc.top);
    gtk_widget_set_size_request(m_widget, rc.right - rc.left, rc.bottom - rc.top);
  }
  void Show(bool visible) override { gtk_widget_set_visible(m_widget, visible); }

 private:
  GtkWidget* m_fixed;
  GtkWidget* m_widget;
  WebKitBrowser m_browser;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) DuiLib::BrowserView* TradeLarkCreateBrowserView(
    GtkWidget* fixed) {
  if (!fixed || !GTK_IS_FIXED(fixed)) return nullptr;
  return new WebKitBrowserView(fixed);
}
