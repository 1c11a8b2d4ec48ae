/*
 * Wraps a system window. The window class is registered once per name, and Create passes the
 * object as the creation parameter. The one static WindowProc routes each message to that object's
 * HandleMessage until WM_NCDESTROY, after which OnFinalMessage runs.
 */
#include "CWindowWnd.h"

#include <set>

#include "CPaintManagerUI.h"

namespace DuiLib {

CWindowWnd::CWindowWnd() = default;
CWindowWnd::~CWindowWnd() = default;

LPCTSTR CWindowWnd::GetSuperClassName() const { return nullptr; }
UINT CWindowWnd::GetClassStyle() const { return 0; }

bool CWindowWnd::RegisterWindowClass() {
  // Remembers the class names registered in this process, so each is registered at most once. A
  // failed registration is not remembered and is tried again on the next Create.
  static std::set<CDuiString> registered;
  CDuiString name = GetWindowClassName();
  if (registered.count(name)) return true;
  WNDCLASSW wc{};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = &CWindowWnd::WindowProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.lpszClassName = name.c_str();
  if (!RegisterClassW(&wc)) return false;
  registered.insert(name);
  return true;
}

HWND CWindowWnd::Create(HWND parent, LPCTSTR name, DWORD style, DWORD exStyle, int x, int y, int cx,
                        int cy, HMENU menu) {
  if (!RegisterWindowClass()) return 0;
  // The object travels as lpCreateParams, so WindowProc can bind it at WM_NCCREATE before
  // CreateWindowExW returns.
  HWND hwnd = CreateWindowExW(exStyle, GetWindowClassName(), name ? name : u"", style, x, y, cx, cy,
                              parent, menu, CPaintManagerUI::GetInstance(), this);
  m_hWnd = hwnd;
  return hwnd;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!m_hWnd) return;
  ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::Close(UINT ret) {
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_CLOSE, ret, 0);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::SendMessageW(m_hWnd, msg, wParam, lParam) : 0;
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::PostMessageW(m_hWnd, msg, wParam, lParam) : 0;
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  // WM_NCCREATE carries the creation parameters; storing the object in the window's user data lets
  // every later message find it.
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    self = create ? static_cast<CWindowWnd*>(create->lpCreateParams) : nullptr;
    if (self) {
      self->m_hWnd = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    self = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  // Messages before WM_NCCREATE, or after the pointer was cleared, have no object and go to the
  // default procedure.
  if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = self->HandleMessage(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The last message: the object may delete itself in OnFinalMessage.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->m_hWnd = 0;
    self->OnFinalMessage(hwnd);
  }
  return result;
}

}  // namespace DuiLib
