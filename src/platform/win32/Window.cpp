/*
 * Keeps window classes in a table keyed by lowercased name and creates windows by copying a
 * class's procedure into a WindowRecord shared through the window registry. Creation sends
 * WM_NCCREATE and WM_CREATE, then WM_SIZE and a show when asked. Destruction sends WM_DESTROY and
 * WM_NCDESTROY before dropping the record and its surface. Window longs read and write that
 * record.
 */
#include <algorithm>
#include <atomic>
#include <map>
#include <string>

#include "Threads.h"
#include "WindowRegistry.h"
#include "WindowSurface.h"

namespace {

struct WindowClass {
  WNDCLASSW wc;
  std::u16string name;
};

// Folds only ASCII A-Z, so class names match without case; a null name yields the empty key.
std::u16string LoweredName(LPCWSTR name) {
  std::u16string out;
  for (; name && *name; ++name)
    out.push_back(*name >= u'A' && *name <= u'Z' ? *name + (u'a' - u'A') : *name);
  return out;
}

std::mutex g_classMutex;
std::map<std::u16string, WindowClass>& Classes() {
  // Allocated once and never destroyed, so the table stays usable for the rest of the process.
  static auto* classes = new std::map<std::u16string, WindowClass>;
  return *classes;
}

bool FindClass(LPCWSTR name, WNDCLASSW* out) {
  std::lock_guard lock(g_classMutex);
  auto it = Classes().find(LoweredName(name));
  if (it == Classes().end()) return false;
  *out = it->second.wc;
  return true;
}

// Message-only windows get handles above X11's 29-bit id space, so they never meet a real window.
HWND NewMessageOnlyHandle() {
  static std::atomic<HWND> next{HWND{1} << 32};
  return next++;
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  std::lock_guard lock(g_classMutex);
  const std::u16string key = LoweredName(wc->lpszClassName);
  // A name already registered, in any case, is refused with 0.
  if (Classes().contains(key)) return 0;
  WindowClass& entry = Classes()[key];
  // The entry owns its copy of the name and repoints lpszClassName at it; map nodes do not move,
  // so the pointer stays valid until the class is unregistered.
  entry.name = wc->lpszClassName;
  entry.wc = *wc;
  entry.wc.lpszClassName = entry.name.c_str();
  // The first class registered gets 0xC001.
  return static_cast<ATOM>(0xC000 + Classes().size());
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
  if (!className || !wc || !FindClass(className, wc)) return FALSE;
  wc->lpszClassName = className;
  return TRUE;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className) return FALSE;
  std::lock_guard lock(g_classMutex);
  return Classes().erase(LoweredName(className)) != 0;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND owner, HMENU, HINSTANCE instance,
                     LPVOID param) {
  WNDCLASSW wc{};
  if (!FindClass(className, &wc)) return 0;
  auto record = std::make_shared<WindowRecord>();
  record->proc = wc.lpfnWndProc;
  record->queue = ThreadQueue::ForCurrentThread();
  record->style = style;
  record->exStyle = exStyle;
  // A message-only window has no owner; its handle comes from NewMessageOnlyHandle and it gets no
  // surface.
  record->owner = owner == HWND_MESSAGE ? 0 : owner;

  CREATESTRUCTW create{
      param,      instance,  record->owner, height, width, y, x, static_cast<LONG>(style),
      windowName, className, exStyle};
  HWND hwnd = 0;
  if (owner == HWND_MESSAGE) {
    hwnd = NewMessageOnlyHandle();
  } else {
    record->surface = CreateWindowSurface(*record, create, &hwnd);
    if (!record->surface) return 0;
    SetClassDoubleClicks(*record->surface, (wc.style & CS_DBLCLKS) != 0);
  }
  record->hwnd = hwnd;
  record->queue->AddWindow(hwnd);
  // Registered before WM_NCCREATE, so the procedure can already look the window up by its handle.
  AddWindowRecord(record);

  // WM_NCCREATE returning 0, or WM_CREATE returning -1, aborts creation and destroys the half-made
  // window.
  if (!CallWindowProcedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
      CallWindowProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  // IsWindow is rechecked after each step because the procedure may destroy the window while
  // handling a message.
  if (record->surface && IsWindow(hwnd)) {
    RECT client{};
    GetClientRect(hwnd, &client);
    CallWindowProcedure(hwnd, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
  }
  if (IsWindow(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETICON: {
      std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
      if (!record || !record->surface) return 0;
      return reinterpret_cast<LRESULT>(
          SurfaceSetIcon(*record->surface, wParam == ICON_BIG, reinterpret_cast<HICON>(lParam)));
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

BOOL DestroyWindow(HWND hwnd) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
  // Refused from any thread but the window queue's own, and while this window is already being
  // destroyed, which stops re-entry from its own WM_DESTROY.
  if (!record || record->destroying || record->queue->ThreadId() != GetCurrentThreadId())
    return FALSE;
  record->destroying = true;
  // Owned windows go first, as they would on Windows.
  for (HWND owned : OwnedWindows(hwnd)) DestroyWindow(owned);
  CallWindowProcedure(hwnd, WM_DESTROY, 0, 0);
  CallWindowProcedure(hwnd, WM_NCDESTROY, 0, 0);
  record->queue->ForgetWindow(hwnd);
  RemoveWindowRecord(hwnd);
  // The local shared_ptr keeps the record alive until here, so the surface is released only after
  // the window has left its queue and the registry.
  record->surface.reset();
  return TRUE;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
  if (!record) return 0;
  LONG_PTR previous = 0;
  switch (index) {
    case GWLP_USERDATA:
      previous = std::exchange(record->userData, value);
      break;
    case GWLP_WNDPROC:
      previous = reinterpret_cast<LONG_PTR>(record->proc);
      record->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_STYLE:
      previous = std::exchange(record->style, value);
      break;
    case GWL_EXSTYLE:
      previous = std::exchange(record->exStyle, value);
      // Only the extended style is pushed to the surface; GWL_STYLE changes only the stored value.
      if (record->surface) ApplyExtendedStyle(*record->surface, static_cast<DWORD>(value));
      break;
    // Unknown indexes change nothing and return 0.
    default:
      return 0;
  }
  return previous;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
  if (!record) return 0;
  switch (index) {
    case GWLP_USERDATA:
      return record->userData;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(record->proc);
    case GWL_STYLE:
      return record->style;
    case GWL_EXSTYLE:
      return record->exStyle;
    default:
      return 0;
  }
}
