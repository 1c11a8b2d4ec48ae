#pragma once
// The one pop-up window: built from TradeLarkMain.xml, owned by the host's window and kept
// against the host's right edge by a 30 ms docking tick. It serves the foundation: the window
// timer of the software timers and the event bus's hand-over from worker threads arrive here.
// A watcher thread ends it when the host process ends. UI thread only, except WatchHostProcess.

#include "duilib/CControlUI.h"
#include "duilib/CPaintManagerUI.h"
#include "duilib/CWindowWnd.h"
#include "foundation/CTimerObserver.h"

class CTradeLarkMainWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  // The single window (created hidden and off-screen), or the existing one; null when the system
  // window could not be made.
  static CTradeLarkMainWnd* CreateInstance(HWND owner);
  // Null before creation and after the window's final message.
  static CTradeLarkMainWnd* GetInstance();

  static void SetControlVisible(bool visible, DuiLib::CControlUI* control);
  static void SetControlVisible(int visible, DuiLib::CControlUI* control);

  void Notify(DuiLib::TNotifyUI& msg) override;

  LRESULT OnCreate();
  LRESULT OnHostExit(WPARAM wParam, LPARAM lParam);
  LRESULT OnHostPlace(int x, int y);
  void OnFollowHostTimer(unsigned long timerId);
  // Body of the watcher thread (runs on its own thread): waits for the host process to end.
  static void WatchHostProcess();

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

 private:
  CTradeLarkMainWnd();
  ~CTradeLarkMainWnd() override;

  DuiLib::CPaintManagerUI m_pm;
  CTimerObserver m_dockTimer;
  bool m_bHiddenByUser = false;
};
