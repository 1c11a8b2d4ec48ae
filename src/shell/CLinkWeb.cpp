#include "CLinkWeb.h"

#include "CTradeLarkMainWnd.h"
#include "PopupStyle.h"
#include "duilib/CDialogBuilder.h"
#include "foundation/Log.h"
#include "foundation/TextConversion.h"

namespace {

CLinkWeb* g_webWnd = nullptr;

constexpr int kWebWidth = 720;
constexpr int kWebHeight = 480;

}  // namespace

CLinkWeb::CLinkWeb() = default;

CLinkWeb::~CLinkWeb() {
  if (m_pWebBrowser) m_pWebBrowser->Release();
}

void CLinkWeb::CreateInstance(HWND owner) {
  if (g_webWnd) return;
  // Stored before the system window exists: OnCreate registers the instance found here.
  g_webWnd = new CLinkWeb();
  if (!g_webWnd->Create(owner, u"", kPopupCreateStyle, WS_EX_APPWINDOW | WS_EX_TOOLWINDOW,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr)) {
    // No window, no object: the next opening tries again from scratch.
    delete g_webWnd;
    g_webWnd = nullptr;
  }
}

CLinkWeb* CLinkWeb::GetInstance() { return g_webWnd; }

DuiLib::LPCTSTR CLinkWeb::GetWindowClassName() const { return u"webwnd"; }

UINT CLinkWeb::GetClassStyle() const { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS; }

LRESULT CLinkWeb::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (msg == WM_CREATE) result = OnCreate();
  // A failed layout still leaves the window: the paint manager and the kit decide creation.
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT CLinkWeb::OnCreate() {
  MakeCaptionlessToolWindow(m_hWnd);
  m_pm.Init(m_hWnd);
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(u"linkweb.xml", nullptr, nullptr, &m_pm, nullptr);
  if (!root) {
    WriteLog(2, "[%s:%d] 资源加载失败 ", "CLinkWeb::OnCreate", 58);
    return 0;
  }
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(g_webWnd);
  InitControls();
  ShowWindow(true, true);
  DockBesideMain();
  return 1;
}

void CLinkWeb::InitControls() {
  if (DuiLib::CControlUI* control = m_pm.FindControl(u"ie2")) {
    m_pBrowserCtrl = static_cast<DuiLib::CActiveXUI*>(control->GetInterface(u"ActiveX"));
  }
  StartBrowser();
  m_pGoBackBtn = m_pm.FindControl(u"gobackbtn");
  m_pRefreshBtn = m_pm.FindControl(u"refreshbtn");
  m_pWebCloseBtn = m_pm.FindControl(u"closebtn");
}

void CLinkWeb::StartBrowser() {
  if (m_pBrowserCtrl && !m_pWebBrowser)
    m_pBrowserCtrl->GetControl(IID_IWebBrowser2, reinterpret_cast<LPVOID*>(&m_pWebBrowser));
}

BOOL CLinkWeb::DockBesideMain() {
  CTradeLarkMainWnd* mainWnd = CTradeLarkMainWnd::GetInstance();
  if (!mainWnd || !mainWnd->GetHWND()) return 0;
  RECT main{};
  GetWindowRect(mainWnd->GetHWND(), &main);
  m_rcPlace = {main.left - kWebWidth, main.top, main.left, main.top + kWebHeight};
  // The layout keeps the size; the window comes to the top without taking the focus.
  return SetWindowPos(g_webWnd->GetHWND(), HWND_TOP, m_rcPlace.left, m_rcPlace.top, kWebWidth,
                      kWebHeight, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void CLinkWeb::Navigate(const std::string& url) {
  // A browser that could not start when the window opened (descriptors or memory exhausted in
  // that moment) starts now: the window would stay blank for the rest of the run otherwise.
  StartBrowser();
  if (!m_pWebBrowser) return;
  m_sUrl = url;
  BSTR text = SysAllocString(AnsiToUnicode(url).c_str());
  m_pWebBrowser->Navigate(text, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(text);
}

void CLinkWeb::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType != DuiLib::DUI_MSGTYPE_CLICK) return;
  if (msg.pSender == m_pWebCloseBtn) {
    // The account pages change chances and balance: the title bar fetches them again.
    if (CTradeLarkMainWnd* mainWnd = CTradeLarkMainWnd::GetInstance();
        mainWnd && mainWnd->GetHWND())
      mainWnd->GetLottery()->RequestProgress();
    Close(1);
  } else if (msg.pSender == m_pGoBackBtn) {
    if (m_pWebBrowser) m_pWebBrowser->GoBack();
  } else if (msg.pSender == m_pRefreshBtn) {
    if (m_pWebBrowser) m_pWebBrowser->Refresh();
  }
}

void CLinkWeb::OnFinalMessage(HWND hwnd) {
  CWindowWnd::OnFinalMessage(hwnd);
  g_webWnd = nullptr;
  delete this;
}
