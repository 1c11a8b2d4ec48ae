#include "CTradeLarkMainWnd.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "HostMessages.h"
#include "PopupStyle.h"
#include "Startup.h"
#include "duilib/CDialogBuilder.h"
#include "foundation/CObserverManage.h"
#include "foundation/CTimerManager.h"
#include "foundation/Log.h"
#include "foundation/MainWindowHook.h"
#include "ui/ControlText.h"
#include "win32/Handle.h"
#include "win32/Process.h"
#include "win32/Threads.h"

namespace {

CTradeLarkMainWnd* g_mainWnd = nullptr;

constexpr int kPopupWidth = 384;
constexpr int kPopupHeight = 480;
constexpr unsigned kDockTickMs = 30;
// The quit code of every end but the confirmed exit page's (which quits with 0).
constexpr int kQuitWindowGone = 18;
// What the process gives after its message loop, whatever the quit code.
constexpr int kExitAfterLoop = 1;
// How long the UI thread has to end the program once the host is gone.
constexpr auto kHostExitGrace = std::chrono::milliseconds(500);

}  // namespace

CTradeLarkMainWnd::CTradeLarkMainWnd() = default;
CTradeLarkMainWnd::~CTradeLarkMainWnd() = default;

CTradeLarkMainWnd* CTradeLarkMainWnd::CreateInstance(HWND owner) {
  if (g_mainWnd) return g_mainWnd;
  // Stored before the system window exists, so that code running during creation finds it.
  g_mainWnd = new CTradeLarkMainWnd();
  if (!g_mainWnd->Create(owner, u"窗口", kPopupCreateStyle, WS_EX_APPWINDOW | WS_EX_TOOLWINDOW,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr)) {
    // A creation that got as far as WM_NCDESTROY has already deleted the object.
    delete g_mainWnd;
    g_mainWnd = nullptr;
  }
  return g_mainWnd;
}

CTradeLarkMainWnd* CTradeLarkMainWnd::GetInstance() { return g_mainWnd; }

void CTradeLarkMainWnd::SetControlVisible(bool visible, DuiLib::CControlUI* control) {
  ShowControl(control, visible);
}

void CTradeLarkMainWnd::SetControlVisible(int visible, DuiLib::CControlUI* control) {
  SetControlVisible(visible != 0, control);
}

DuiLib::LPCTSTR CTradeLarkMainWnd::GetWindowClassName() const { return u"TradeLarkwnd"; }

UINT CTradeLarkMainWnd::GetClassStyle() const { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS; }

LRESULT CTradeLarkMainWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (msg) {
    case WM_CREATE:
      result = OnCreate();
      break;
    case WM_SETFOCUS:
      break;
    case WM_TIMER:
      if (wParam == ID_TIMER_MANAGER) CTimerManager::GetInstance()->OnTimer(wParam);
      break;
    case WM_OBSERVER_DISPATCH:
      if (wParam != 0 && CObserverManage::GetInstance()) {
        CObserverManage::Notify(*reinterpret_cast<const ObserverEvent*>(wParam));
      }
      break;
    case WM_HOST_EXITED:
      result = OnHostExit(wParam, lParam);
      break;
    case WM_HOST_PLACE:
      result = OnHostPlace(static_cast<int>(wParam), static_cast<int>(lParam));
      break;
    default:
      break;
  }
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT CTradeLarkMainWnd::OnCreate() {
  // The foundation's timers and the bus's hand-over need the window from here on.
  SetMainWindowHandle(m_hWnd);
  // The HTTP library's global initialisation (it reads the TLS configuration) runs beside the
  // layout's building: the goods page's first request, a few steps on, waits for it only while
  // it is not done (or does it itself, when no thread could be had). GTK is up by now, so
  // nothing here changes the process's locale meanwhile.
  std::function<void()> initialise = &CHttpClient::InitialiseLibrary;
  StartDetachedThread(initialise, "http-init");
  MakeCaptionlessToolWindow(m_hWnd);

  m_pm.Init(m_hWnd);
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(u"TradeLarkMain.xml", nullptr, nullptr, &m_pm, nullptr);
  if (!root) PostQuitMessage(kQuitWindowGone);
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  InitControls();
  // Off-screen until the first docking tick; the layout's fixed size decides the real size.
  MoveWindow(m_hWnd, -1300, -1000, 276, kPopupHeight, TRUE);

  // Without the watcher the docking tick still ends the pop-up once the host's window is gone.
  std::function<void()> watch = &CTradeLarkMainWnd::WatchHostProcess;
  if (!StartDetachedThread(watch, "host-watcher"))
    WriteLog(2, "the host watcher could not start: the pop-up ends with the host's window");
  m_dockTimer.SetTimer(kDockTickMs, false,
                       [this](unsigned long timerId) { OnFollowHostTimer(timerId); });
  // The first docking tick that shows the window is two cycles of the window timer away: the
  // first frame's pictures and texts are made ready meanwhile, so that showing only composites.
  m_pm.PaintAheadWhenIdle();
  return 1;
}

void CTradeLarkMainWnd::OnFollowHostTimer(unsigned long) {
  if (g_hostWnd == 0 || !IsWindow(g_hostWnd)) {
    OnHostExit(0, 0);
    return;
  }
  if (!IsWindowVisible(g_hostWnd)) {
    m_bHiddenByUser = false;
    return;
  }
  RECT host{};
  GetWindowRect(g_hostWnd, &host);
  // Only the host's right and top edges count; the first rectangle seen starts the record.
  if (!m_hostRectKnown) {
    m_lastHostRect = host;
    m_hostRectKnown = true;
  }
  if (m_lastHostRect.right == host.right && m_lastHostRect.top == host.top &&
      IsWindowVisible(m_hWnd))
    return;
  if (m_bHiddenByUser) return;
  m_lastHostRect = host;
  SetWindowPos(m_hWnd, 0, host.right, host.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  PostMessageW(g_hostWnd, WM_POPUP_ATTACHED, m_hWnd, 0);
}

LRESULT CTradeLarkMainWnd::OnHostExit(WPARAM, LPARAM) {
  ShowWindow(true, true);
  ShowWindow(false, true);
  Close(1);
  PostQuitMessage(kQuitWindowGone);
  return 1;
}

LRESULT CTradeLarkMainWnd::OnHostPlace(int x, int y) {
  SetWindowPos(m_hWnd, HWND_TOP, x, y, kPopupWidth, kPopupHeight,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return 1;
}

void CTradeLarkMainWnd::WatchHostProcess() {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_VM_READ, FALSE, g_hostPid);
  if (!process) return;
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  // The hook, not the window object: the window may be gone, or going, by now.
  if (HWND mainWindow = GetMainWindowHandle()) PostMessageW(mainWindow, WM_HOST_EXITED, 0, 0);
  // A UI thread held up (by a picture, a reply) would leave a pop-up without a host: the program
  // ends here then, as its loop would have ended it. tongji.ini is only ever replaced whole.
  std::this_thread::sleep_for(kHostExitGrace);
  _exit(kExitAfterLoop);
}

void CTradeLarkMainWnd::OnFinalMessage(HWND) {
  SetMainWindowHandle(0);
  delete this;
  g_mainWnd = nullptr;
  PostQuitMessage(kQuitWindowGone);
}
