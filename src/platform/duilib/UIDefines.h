#pragma once
// Shared types of the window kit: its string type, the notification record that windows receive,
// the control events, and the text-style flags of labels and buttons.

#include <string>

#include "win32/Types.h"

namespace DuiLib {

using CDuiString = std::u16string;
using LPCTSTR = LPCWSTR;

class CControlUI;

// Notification types the kit sends to its notifiers.
inline constexpr char16_t DUI_MSGTYPE_CLICK[] = u"click";

struct TNotifyUI {
  CDuiString sType;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

enum class UIEvent { MouseEnter, MouseLeave, MouseMove, ButtonDown, ButtonUp };

struct TEventUI {
  UIEvent Type;
  CControlUI* pSender = nullptr;
  POINT ptMouse{};
};

// Text style flags (the values of the classic DrawText flags).
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// A layout given either by name (in the skin archive, else on disk) or as XML text.
struct STRINGorID {
  STRINGorID(LPCWSTR text) : m_lpstr(text ? text : u"") {}
  STRINGorID(const CDuiString& text) : m_lpstr(text) {}
  CDuiString m_lpstr;
};

}  // namespace DuiLib
