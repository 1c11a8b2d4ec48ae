#pragma once
// A control that hosts an in-process control by its class id. The one this platform has is the
// WebBrowser control: a browser view placed over the control's rectangle in the window. It is
// made when the control joins a window (unless delaycreate) or when GetControl asks, and a start
// that failed is tried again at the next ask.

#include <memory>

#include "CControlUI.h"
#include "WebBrowser.h"

namespace DuiLib {

class BrowserView;

class CActiveXUI : public CControlUI {
 public:
  CActiveXUI();
  ~CActiveXUI() override;

  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

  void SetClsid(const CLSID& clsid) { m_clsid = clsid; }
  void SetDelayCreate(bool delay) { m_bDelayCreate = delay; }
  bool CreateControl();
  // The hosted control's interface (AddRef'd) into *object; false when there is none.
  bool GetControl(const IID& iid, LPVOID* object);

  void SetPos(RECT rc) override;
  void SetVisible(bool visible = true) override;
  void SetAttribute(LPCTSTR name, LPCTSTR value) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;

 private:
  void PlaceView();

  CLSID m_clsid{};
  bool m_bDelayCreate = true;
  std::unique_ptr<BrowserView> m_view;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; false for anything else.
bool ParseGuid(std::u16string_view text, GUID& guid);

}  // namespace DuiLib
