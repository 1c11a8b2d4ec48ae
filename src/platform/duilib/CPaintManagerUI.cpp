/*
 * Implements the per-window paint manager on GTK and cairo. Process-wide state lives in
 * function-local statics: the skin archive that every manager's picture cache reads, and the list
 * of managers that Init fills, the destructor empties and FromWindow searches. Window messages
 * enter through MessageHandler: size messages clamp the size and lay the tree out again, paint
 * messages render it through cairo, and mouse messages move the hot and pushed pointers, which
 * controls clear through ReapObjects and ControlVisibilityChanged. Marked rectangles accumulate
 * into one union that Render resets.
 */
#include "CPaintManagerUI.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "CContainerUI.h"
#include "UIText.h"
#include "win32/GtkBridge.h"

namespace DuiLib {

namespace {

HINSTANCE g_instance = nullptr;

SkinArchive& Archive() {
  static SkinArchive archive;
  return archive;
}

std::vector<CPaintManagerUI*>& Managers() {
  static std::vector<CPaintManagerUI*> managers;
  return managers;
}

// An empty a gives b unchanged, so the union starts from the first rectangle marked: {} plus
// {10,10,20,20} gives that rectangle, and adding {0,0,5,5} then gives {0,0,20,20}.
RECT Union(const RECT& a, const RECT& b) {
  if (a.left >= a.right || a.top >= a.bottom) return b;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Walks up the parent chain starting at control itself, so a control counts as its own ancestor.
bool IsAncestorOrSelf(const CControlUI* ancestor, const CControlUI* control) {
  for (; control; control = control->GetParent())
    if (control == ancestor) return true;
  return false;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() : m_pictures(Archive()) {
  // When the cache reports a picture ready, the whole window is marked for repainting.
  m_pictures.SetOnPictureReady([this] { InvalidateWindow(); });
}

CPaintManagerUI::~CPaintManagerUI() {
  // Cancels the pending idle paint so that its callback never runs on a destroyed manager.
  if (m_paintAheadSource) g_source_remove(m_paintAheadSource);
  // The controls tell the manager they go; it must still be whole then.
  m_root.reset();
  std::erase(Managers(), this);
}

CPaintManagerUI* CPaintManagerUI::FromWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (CPaintManagerUI* manager : Managers())
    if (manager->m_hWnd == hwnd) return manager;
  return nullptr;
}

void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }

bool CPaintManagerUI::SetResourceZip(LPVOID data, unsigned int size) {
  return Archive().Open(data, size);
}

const SkinArchive& CPaintManagerUI::GetResourceArchive() { return Archive(); }

void CPaintManagerUI::MessageLoop() {
  MSG msg{};
  while (GetMessageW(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void CPaintManagerUI::Init(HWND hwnd) {
  m_hWnd = hwnd;
  // Registers only once, however often Init is called.
  if (std::find(Managers().begin(), Managers().end(), this) == Managers().end())
    Managers().push_back(this);
  RECT client{};
  // Without a window or a client rectangle, the client size stays as it was and layout falls back
  // to the init size.
  if (hwnd && GetClientRect(hwnd, &client))
    m_szClient = {client.right - client.left, client.bottom - client.top};
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  // Cleared before reset destroys the old tree, so no pointer into that tree survives it.
  m_pHot = nullptr;
  m_pPushed = nullptr;
  m_root.reset(root);
  root->SetManager(this, nullptr);
  LayoutRoot();
  return true;
}

void CPaintManagerUI::LayoutRoot() {
  if (!m_root) return;
  // Uses the client size only when both sides are positive, else the layout's size: before the
  // window reports a size, size="800,600" puts the root at {0,0,800,600}.
  SIZE size = m_szClient.cx > 0 && m_szClient.cy > 0 ? m_szClient : m_szInit;
  m_root->SetPos({0, 0, size.cx, size.cy});
  InvalidateWindow();
}

void CPaintManagerUI::InvalidateWindow() {
  SIZE size = m_szClient.cx > 0 && m_szClient.cy > 0 ? m_szClient : m_szInit;
  Invalidate({0, 0, size.cx, size.cy});
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  // Null and duplicate notifiers are refused, so each notifier is called at most once per
  // notification.
  if (!notifier || std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end())
    return false;
  m_notifiers.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
  if (it == m_notifiers.end()) return false;
  m_notifiers.erase(it);
  return true;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, LPCTSTR type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type ? type : u"";
  msg.pSender = sender;
  msg.ptMouse = m_ptLastMouse;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // A notifier may remove itself, or close the window and with it this manager.
  std::weak_ptr<int> alive = m_lifetime;
  // Iterates over a copy so that removals during a call do not break the loop; the membership
  // check then skips notifiers that an earlier one removed.
  std::vector<INotifyUI*> notifiers = m_notifiers;
  for (INotifyUI* notifier : notifiers) {
    if (alive.expired()) return;
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) continue;
    notifier->Notify(msg);
  }
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR name) const {
  if (!m_root || !name) return nullptr;
  if (m_root->GetName() == name) return m_root.get();
  auto* container = static_cast<CContainerUI*>(m_root->GetInterface(u"Container"));
  return container ? container->FindSubControl(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  return m_root ? m_root->FindControlAt(pt) : nullptr;
}

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_PAINT: {
      if (!m_hWnd) return false;
      PAINTSTRUCT ps{};
      HDC hdc = BeginPaint(m_hWnd, &ps);
      if (hdc) {
        // Recorded so that PaintAhead does nothing once the window has painted for real.
        m_bPainted = true;
        Render(hdc, ps.rcPaint);
      }
      EndPaint(m_hWnd, &ps);
      lRes = 0;
      return true;
    }
    case WM_SIZE:
      // The new client width and height sit in the low and high words of lParam.
      OnSize(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(pt);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown(pt);
      break;
    case WM_LBUTTONUP:
      OnButtonUp(pt);
      break;
    case WM_MOUSELEAVE:
      m_ptLastMouse = {-1, -1};
      // While a control is pushed it stays hot until release. The -1 x marks the mouse as outside
      // for ControlVisibilityChanged.
      if (!m_pPushed) SetHot(nullptr, m_ptLastMouse);
      break;
    default:
      break;
  }
  (void)wParam;
  // Every message except WM_PAINT returns false, so the window's default handling still runs.
  return false;
}

void CPaintManagerUI::OnSize(int cx, int cy) {
  // The layout's minimum and maximum fix the window's size, whatever size it was asked for.
  int width = cx, height = cy;
  if (m_szMin.cx > 0) width = std::max(width, static_cast<int>(m_szMin.cx));
  if (m_szMin.cy > 0) height = std::max(height, static_cast<int>(m_szMin.cy));
  if (m_szMax.cx > 0) width = std::min(width, static_cast<int>(m_szMax.cx));
  if (m_szMax.cy > 0) height = std::min(height, static_cast<int>(m_szMax.cy));
  // For example, a minimum width of 400 and a requested 300 give 400, and the window is resized to
  // it; a later size message reporting 400 finds it equal to the client size and returns.
  if ((width != cx || height != cy) && m_hWnd)
    SetWindowPos(m_hWnd, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (width == m_szClient.cx && height == m_szClient.cy) return;
  m_szClient = {width, height};
  LayoutRoot();
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
  if (rc.left >= rc.right || rc.top >= rc.bottom) return;
  m_rcInvalid = Union(m_rcInvalid, rc);
  // The window gets only the given rectangle, with no erase requested, while m_rcInvalid keeps the
  // union.
  if (m_hWnd) InvalidateRect(m_hWnd, &rc, FALSE);
}

void CPaintManagerUI::Render(HDC hdc, const RECT& rcPaint) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (!cr) return;
  cairo_save(cr);
  cairo_rectangle(cr, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left,
                  rcPaint.bottom - rcPaint.top);
  cairo_clip(cr);
  // Where the tree paints opaquely anyway, clearing first would only cost.
  if (!m_root || !m_root->CoversOpaquely(rcPaint, cr)) {
    // Otherwise the clip is cleared to transparent, and the operator is set back to OVER before
    // the tree paints.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  if (m_root && m_root->IsVisible()) m_root->DoPaint(cr, rcPaint);
  cairo_restore(cr);
  m_rcInvalid = {};
  // The cache is given a function that lists the files the shown tree draws at this moment.
  m_pictures.KeepWithinBound([this] {
    std::vector<std::string> shown;
    if (m_root) m_root->CollectShownPictures(shown);
    return shown;
  });
}

bool CPaintManagerUI::PaintAhead() {
  GtkWidget* widget = m_hWnd ? GetWindowFixedContainer(m_hWnd) : nullptr;
  // The toplevel's: the container is realized only once the window maps.
  GdkWindow* window = widget ? gtk_widget_get_window(gtk_widget_get_toplevel(widget)) : nullptr;
  // A real paint sets m_bPainted, after which this does nothing.
  if (!window || !m_root || m_bPainted) return false;
  const SIZE size = m_szClient.cx > 0 && m_szClient.cy > 0 ? m_szClient : m_szInit;
  if (size.cx <= 0 || size.cy <= 0) return false;
  // What the window paints into is a surface like this one (on X11 a pixmap of the window's
  // depth on the server): pictures are kept per kind of surface, and glyphs go to the server's
  // cache for it.
  const bool alpha = gdk_visual_get_depth(gdk_window_get_visual(window)) == 32;
  cairo_surface_t* surface = gdk_window_create_similar_surface(
      window, alpha ? CAIRO_CONTENT_COLOR_ALPHA : CAIRO_CONTENT_COLOR, size.cx, size.cy);
  cairo_t* cr = cairo_create(surface);
  // Render resets the marked rectangle; it is saved and restored so that a repaint already pending
  // is not forgotten.
  const RECT invalid = m_rcInvalid;
  Render(reinterpret_cast<HDC>(cr), {0, 0, size.cx, size.cy});
  m_rcInvalid = invalid;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return true;
}

void CPaintManagerUI::PaintAheadWhenIdle() {
  if (m_paintAheadSource) return;
  m_paintAheadSource = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* manager = static_cast<CPaintManagerUI*>(data);
        // Cleared before painting so a later call can schedule again, and returning
        // G_SOURCE_REMOVE makes the source run only once.
        manager->m_paintAheadSource = 0;
        manager->PaintAhead();
        return G_SOURCE_REMOVE;
      },
      this);
}

void CPaintManagerUI::RemoveImage(LPCTSTR name) {
  if (!name) return;
  // The name is parsed as a picture attribute and only its file part keys the cache; a spec
  // without a file does nothing.
  std::string file = ParseImageSpec(name).file;
  if (!file.empty()) m_pictures.Remove(file);
}

bool CPaintManagerUI::RevalidateImage(LPCTSTR name) {
  if (!name) return false;
  std::string file = ParseImageSpec(name).file;
  return !file.empty() && m_pictures.Revalidate(file);
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_szInit = {cx, cy};
  // The window is resized only before a tree is attached; after that the size is just stored.
  if (m_hWnd && !m_root)
    SetWindowPos(m_hWnd, 0, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPaintManagerUI::SetMinInfo(int cx, int cy) { m_szMin = {cx, cy}; }
void CPaintManagerUI::SetMaxInfo(int cx, int cy) { m_szMax = {cx, cy}; }

void CPaintManagerUI::OnMouseMove(POINT pt) {
  m_ptLastMouse = pt;
  // While a button is held, moves go only to the pushed control and the hot control does not
  // change.
  if (m_pPushed) {
    TEventUI event{UIEvent::MouseMove, m_pPushed, pt};
    m_pPushed->DoEvent(event);
    return;
  }
  SetHot(FindControl(pt), pt);
}

void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) {
  if (control == m_pHot) return;
  CControlUI* old = m_pHot;
  m_pHot = control;
  // Leave is sent before enter, and m_pHot already names the new control when either handler runs.
  if (old) {
    TEventUI event{UIEvent::MouseLeave, old, pt};
    old->DoEvent(event);
  }
  if (control) {
    TEventUI event{UIEvent::MouseEnter, control, pt};
    control->DoEvent(event);
  }
  UpdateToolTip();
}

void CPaintManagerUI::OnButtonDown(POINT pt) {
  m_ptLastMouse = pt;
  CControlUI* control = FindControl(pt);
  // The control under the press becomes hot even when it is disabled and so cannot be pushed.
  SetHot(control, pt);
  if (!control || !control->IsEnabled()) return;
  m_pPushed = control;
  // Capturing the mouse keeps moves and the release coming to this window after the pointer leaves
  // it, so the pushed control gets its button-up.
  if (m_hWnd) SetCapture(m_hWnd);
  TEventUI event{UIEvent::ButtonDown, control, pt};
  control->DoEvent(event);
}

void CPaintManagerUI::OnButtonUp(POINT pt) {
  m_ptLastMouse = pt;
  CControlUI* control = m_pPushed;
  if (!control) return;
  // Cleared before the event so the control's handler already sees nothing pushed.
  m_pPushed = nullptr;
  if (m_hWnd) ReleaseCapture();
  std::weak_ptr<int> alive = m_lifetime;
  TEventUI event{UIEvent::ButtonUp, control, pt};
  control->DoEvent(event);
  // The button-up handler may close the window and destroy this manager, whose members must then
  // not be touched.
  if (alive.expired()) return;
  // Recomputed because the release point may lie over another control.
  SetHot(FindControl(pt), pt);
}

void CPaintManagerUI::UpdateToolTip() {
  CDuiString tip = m_pHot ? m_pHot->GetToolTip() : CDuiString();
  // Unchanged text does nothing, so GTK is not called on every move within one control.
  if (tip == m_sToolTip) return;
  m_sToolTip = tip;
  GtkWidget* widget = m_hWnd ? GetWindowFixedContainer(m_hWnd) : nullptr;
  if (!widget) return;
  if (tip.empty()) {
    gtk_widget_set_tooltip_text(widget, nullptr);
  } else {
    gtk_widget_set_tooltip_text(widget, ToUtf8(tip).c_str());
    // Asks GTK to query the tooltip now, so the new text shows without the pointer having to move.
    gtk_widget_trigger_tooltip_query(widget);
  }
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
  // Clears the manager's raw pointers that would otherwise outlive the control.
  if (m_pHot == control) m_pHot = nullptr;
  if (m_pPushed == control) m_pPushed = nullptr;
}

void CPaintManagerUI::ControlVisibilityChanged(CControlUI* control) {
  // The push ends when the changed control is the pushed one or one of its ancestors and the
  // pushed control is no longer shown; the capture is released with it.
  if (m_pPushed && IsAncestorOrSelf(control, m_pPushed) && !m_pPushed->IsShown()) {
    m_pPushed = nullptr;
    if (m_hWnd) ReleaseCapture();
  }
  // What lies under the mouse may have changed: the hidden control leaves, an uncovered one
  // becomes hot.
  if (!m_pPushed && m_ptLastMouse.x >= 0)
    SetHot(FindControl(m_ptLastMouse), m_ptLastMouse);
  else if (m_pHot && !m_pHot->IsShown())
    SetHot(nullptr, m_ptLastMouse);
}

}  // namespace DuiLib
