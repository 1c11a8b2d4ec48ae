// The browser module: a WebKitWebView in a window's GtkFixed behind the IWebBrowser2 face.
// Built as a shared module of its own and loaded by the kit only when a browser is needed.
//
// The view shows the maker's web pages and nothing else of the machine. WebKit itself keeps a
// web page from loading file: resources and keeps file pages from reading other files; here
// every navigation (a link, a script, a form, the program's own) must be http, https or about:, a
// page's new window loads in the same view, nothing is ever downloaded, no file chooser or print
// dialog opens, and the web process runs in WebKit's bubblewrap sandbox wherever bubblewrap works
// on the machine.
//
// Pages leave nothing behind: cache, cookies and every storage of the view live in memory for the
// run only (the account pages carry the session token in their URLs), and the web and network
// processes are killed past a memory limit, so that a runaway page stops and the machine does not.

// The layer's Win32 types first: GLib's TRUE and FALSE macros would break their definitions.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstring>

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

// What the view has refused a page, for whoever must know that a refusal has happened.
std::atomic<unsigned long> g_refusals{0};

bool IsWebUri(const char* uri) {
  if (!uri) return false;
  const char* scheme = g_uri_peek_scheme(uri);
  return scheme && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0 ||
                    std::strcmp(scheme, "about") == 0);
}

// The sandbox must be chosen before the first web process starts, and a sandbox that cannot
// start would leave every page blank: it is asked for only when bubblewrap runs here.
bool SandboxWorksHere() {
  gchar* bwrap = g_find_program_in_path("bwrap");
  if (!bwrap) return false;
  const gchar* argv[] = {bwrap,           "--ro-bind",         "/",         "/",
                         "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
  gint status = -1;
  const gboolean ran = g_spawn_sync(
      nullptr, const_cast<gchar**>(argv), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
      nullptr, nullptr, nullptr, &status, nullptr);
  g_free(bwrap);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
  ++g_refusals;
}

// The maker's pages are small: a process past this is a page gone wrong.
constexpr guint kProcessMemoryLimitMiB = 1024;
// Checked every second rather than WebKit's 30: a runaway page can take gigabytes in that time.
constexpr double kMemoryPollSeconds = 1.0;

WebKitMemoryPressureSettings* NewMemoryLimit() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kProcessMemoryLimitMiB);
  webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
  webkit_memory_pressure_settings_set_poll_interval(settings, kMemoryPollSeconds);
  return settings;
}

// One context for the run, made with the first view. Network processes take their memory limit
// from settings given before the first data manager exists.
WebKitWebContext* GuardedContext() {
  static WebKitWebContext* const context = [] {
    WebKitMemoryPressureSettings* limit = NewMemoryLimit();
    webkit_website_data_manager_set_memory_pressure_settings(limit);
    WebKitWebsiteDataManager* inMemory = webkit_website_data_manager_new_ephemeral();
    auto* made =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", inMemory,
                                        "memory-pressure-settings", limit, nullptr));
    g_object_unref(inMemory);
    webkit_memory_pressure_settings_free(limit);
    if (SandboxWorksHere()) webkit_web_context_set_sandbox_enabled(made, TRUE);
    g_signal_connect(made, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    return made;
  }();
  return context;
}

WebKitURIRequest* NavigationRequest(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return webkit_navigation_action_get_request(action);
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (IsWebUri(webkit_uri_request_get_uri(NavigationRequest(decision)))) return FALSE;
      break;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitURIRequest* request = NavigationRequest(decision);
      if (IsWebUri(webkit_uri_request_get_uri(request)))
        webkit_web_view_load_request(view, request);
      break;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // What WebKit cannot show it would save to disk.
      if (webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        return FALSE;
      break;
    default:
      break;
  }
  webkit_policy_decision_ignore(decision);
  ++g_refusals;
  return TRUE;
}

// window.open: the page goes to this view; no second view is ever made.
GtkWidget* OnCreateWebView(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (IsWebUri(webkit_uri_request_get_uri(request)))
    webkit_web_view_load_request(view, request);
  else
    ++g_refusals;
  return nullptr;
}

// A page gets no file chooser and no print dialog: both would reach the machine's files.
gboolean OnRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
  webkit_file_chooser_request_cancel(request);
  ++g_refusals;
  return TRUE;
}

gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer) {
  ++g_refusals;
  return TRUE;
}

GtkWidget* NewGuardedWebView() {
  GtkWidget* widget = webkit_web_view_new_with_context(GuardedContext());
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(OnCreateWebView), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(OnRunFileChooser), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(OnPrint), nullptr);
  return widget;
}

class WebKitBrowserView final : public DuiLib::BrowserView {
 public:
  explicit WebKitBrowserView(GtkWidget* fixed)
      : m_fixed(fixed), m_widget(NewGuardedWebView()), m_browser(WEBKIT_WEB_VIEW(m_widget)) {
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

extern "C" __attribute__((visibility("default"))) unsigned long TradeLarkBrowserRefusals() {
  return g_refusals.load();
}
