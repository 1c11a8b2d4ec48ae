#pragma once
// Takes a window class name for a test's life with a class whose windows refuse to be made, so
// that a kit window of that class fails to be created whether or not the kit registered its own
// class already; the kit's registration, if there was one, comes back at the end.

#include <string>

#include "win32/Window.h"

class TakenWindowClass {
 public:
  explicit TakenWindowClass(const char16_t* name) : m_name(name) {
    m_hadOwner =
        GetClassInfoW(nullptr, m_name.c_str(), &m_owner) && UnregisterClassW(name, nullptr);
    const WNDCLASSW refusing{0, &Refuse, nullptr, nullptr, m_name.c_str()};
    m_taken = RegisterClassW(&refusing) != 0;
  }
  ~TakenWindowClass() {
    if (m_taken) UnregisterClassW(m_name.c_str(), nullptr);
    if (m_hadOwner) {
      m_owner.lpszClassName = m_name.c_str();
      RegisterClassW(&m_owner);
    }
  }
  TakenWindowClass(const TakenWindowClass&) = delete;
  TakenWindowClass& operator=(const TakenWindowClass&) = delete;

  bool Taken() const { return m_taken; }

 private:
  static LRESULT Refuse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return msg == WM_NCCREATE ? FALSE : DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  std::u16string m_name;
  WNDCLASSW m_owner{};
  bool m_hadOwner = false;
  bool m_taken = false;
};
