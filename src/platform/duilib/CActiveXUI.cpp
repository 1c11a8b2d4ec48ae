/*
 * Parses braced GUID text and runs the ActiveX control, which here hosts only a browser view from
 * the browser module. CreateControl makes the view lazily. PlaceView then keeps it over the
 * control's rectangle whenever position or visibility changes. GetControl hands out the browser's
 * interfaces from that view.
 */
#include "CActiveXUI.h"

#include "BrowserModule.h"
#include "CPaintManagerUI.h"
#include "win32/GtkBridge.h"

namespace DuiLib {

namespace {

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

bool ParseGuid(std::u16string_view text, GUID& guid) {
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  std::u16string_view body = text.substr(1, 36);
  unsigned char bytes[16];
  size_t n = 0;
  // Walks the 36 characters between the braces. Dashes must sit at 8, 13, 18 and 23, every other
  // pair is one byte, and n guards the 16-byte array.
  for (size_t i = 0; i < body.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (body[i] != u'-') return false;
      ++i;
      continue;
    }
    int high = Hex(body[i]), low = Hex(body[i + 1]);
    if (high < 0 || low < 0 || n >= 16) return false;
    bytes[n++] = static_cast<unsigned char>(high * 16 + low);
    i += 2;
  }
  if (n != 16) return false;
  // Fields are read big-endian as written: "{00112233-4455-6677-8899-AABBCCDDEEFF}" gives Data1
  // 0x00112233, Data2 0x4455, Data3 0x6677 and Data4 bytes 0x88 through 0xFF.
  guid.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
  guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return true;
}

CActiveXUI::CActiveXUI() = default;
CActiveXUI::~CActiveXUI() = default;

LPCTSTR CActiveXUI::GetClass() const { return u"ActiveXUI"; }

void* CActiveXUI::GetInterface(LPCTSTR name) {
  if (name && CDuiString(name) == u"ActiveX") return this;
  return CControlUI::GetInterface(name);
}

bool CActiveXUI::CreateControl() {
  if (m_view) return true;
  if (!IsEqualGUID(m_clsid, CLSID_WebBrowser)) return false;
  // A failure is not kept: the next call starts the view once the module or WebKit can load.
  CreateBrowserViewFn create = LoadBrowserModule();
  // The view goes into the paint window's GtkFixed, so a control that is not yet in a window
  // cannot start one.
  GtkWidget* fixed = m_pManager && m_pManager->GetPaintWindow()
                         ? GetWindowFixedContainer(m_pManager->GetPaintWindow())
                         : nullptr;
  if (!create || !fixed) return false;
  m_view.reset(create(fixed));
  PlaceView();
  return m_view != nullptr;
}

bool CActiveXUI::GetControl(const IID& iid, LPVOID* object) {
  if (!object) return false;
  *object = nullptr;
  if (!CreateControl()) return false;
  // A non-negative HRESULT is success, but a null interface still counts as failure.
  return m_view->Browser()->QueryInterface(iid, object) >= 0 && *object;
}

void CActiveXUI::PlaceView() {
  if (!m_view) return;
  m_view->Place(m_rcItem);
  // IsShown also checks the ancestors, so a view inside a hidden container stays hidden.
  m_view->Show(IsShown());
}

void CActiveXUI::SetPos(RECT rc) {
  CControlUI::SetPos(rc);
  PlaceView();
}

void CActiveXUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  PlaceView();
}

void CActiveXUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  // m_bDelayCreate starts true, so the view starts on joining a window only when delaycreate was
  // set false.
  if (manager && !m_bDelayCreate) CreateControl();
}

void CActiveXUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  std::u16string_view key = name ? name : u"";
  std::u16string_view text = value ? value : u"";
  if (key == u"clsid") {
    GUID clsid{};
    if (ParseGuid(text, clsid)) SetClsid(clsid);
  } else if (key == u"delaycreate") {
    SetDelayCreate(ParseBool(text));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
