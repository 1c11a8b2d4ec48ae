#pragma once
// The web window: 720x480, built from linkweb.xml, hosting the browser control that shows the
// server's rule and account pages. At most one exists; it is made when a page is first opened,
// reused for every later page, placed with its right edge on the main window's left edge each
// time a page opens (it does not follow the main window by itself), and deletes itself when its
// window ends. UI thread only.

#include <string>

#include "duilib/CActiveXUI.h"
#include "duilib/CControlUI.h"
#include "duilib/CPaintManagerUI.h"
#include "duilib/CWindowWnd.h"
#include "duilib/WebBrowser.h"

class CLinkWeb : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  // Makes sure a live web window exists, owned by `owner` (the main window); an open one is
  // reused as it is, still showing its last page.
  static void CreateInstance(HWND owner);
  // Null when there is none; callers also test its window handle before using it.
  static CLinkWeb* GetInstance();

  // The URL is ANSI text. A browser that failed to start is started first; without one nothing
  // happens and the URL is not kept.
  void Navigate(const std::string& url);
  // Places the window against the main window's left edge, on top but not activated; the result
  // of SetWindowPos, or 0 when there is no main window.
  BOOL DockBesideMain();

  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

 private:
  CLinkWeb();
  ~CLinkWeb() override;

  LRESULT OnCreate();
  void InitControls();
  // Asks the browser control for its browser unless there is one already.
  void StartBrowser();

  DuiLib::CPaintManagerUI m_pm;
  DuiLib::CActiveXUI* m_pBrowserCtrl = nullptr;
  // Belongs to m_pBrowserCtrl; null while there is none.
  IWebBrowser2* m_pWebBrowser = nullptr;
  DuiLib::CControlUI* m_pGoBackBtn = nullptr;
  DuiLib::CControlUI* m_pRefreshBtn = nullptr;
  DuiLib::CControlUI* m_pWebCloseBtn = nullptr;
  RECT m_rcPlace{};
  std::string m_sUrl;
};
