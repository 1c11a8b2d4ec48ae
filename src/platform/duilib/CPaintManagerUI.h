#pragma once
// The paint manager of one window: it owns the window's control tree, its fonts and its picture
// cache, paints the tree into the rectangles that changed, turns the window's mouse messages into
// hot, pushed and "click" states of the controls, and sends notifications to its notifiers.
// The skin archive and the module instance are process-wide. Everything runs on the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "FontTable.h"
#include "PictureCache.h"
#include "SkinArchive.h"
#include "UIDefines.h"
#include "win32/Window.h"

namespace DuiLib {

class CControlUI;

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  // The skin archive, read in place: the caller keeps the bytes for the life of the process.
  // False when they are no zip archive.
  static bool SetResourceZip(LPVOID data, unsigned int size);
  static const SkinArchive& GetResourceArchive();
  // Runs the UI thread's message loop until WM_QUIT.
  static void MessageLoop();

  void Init(HWND hwnd);
  HWND GetPaintWindow() const { return m_hWnd; }
  // The manager that paints a window of this process, or null: how tests reach the control
  // tree of a window they did not build themselves.
  static CPaintManagerUI* FromWindow(HWND hwnd);
  // Takes ownership of the tree and lays it out over the client area (the layout's size before
  // the window has one).
  bool AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const { return m_root.get(); }

  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* sender, LPCTSTR type, WPARAM wParam = 0, LPARAM lParam = 0);

  // The first control of that name in layout order.
  CControlUI* FindControl(LPCTSTR name) const;
  // The topmost control under a point of the client area that takes the mouse.
  CControlUI* FindControl(POINT pt) const;

  // Handles what the kit needs of a window message; true when the message is fully handled.
  bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  // Marks a rectangle of the window for repainting.
  void Invalidate(const RECT& rc);
  // What is marked and not painted yet (union); painting clears it.
  RECT GetInvalidRect() const { return m_rcInvalid; }
  // Paints the tree into hdc (a cairo context in window coordinates), limited to rcPaint.
  void Render(HDC hdc, const RECT& rcPaint);
  // Paints the whole tree once into a surface of the window's own kind and throws the pixels
  // away, so that its pictures are uploaded and its texts laid out (fonts found and loaded,
  // glyphs shaped) before the window first shows. The window, what it shows and what is marked
  // for repainting stay as they were. False when there is nothing to do: no window or tree, or
  // the window has painted already.
  bool PaintAhead();
  // The same once the UI thread is idle (at most once; the manager's end cancels it): for a
  // window that waits, hidden, before it first shows.
  void PaintAheadWhenIdle();

  void RemoveImage(LPCTSTR name);
  // Before a control is given the picture of that name again (PictureCache::Revalidate): true
  // when its cached picture was dropped, its file being new.
  bool RevalidateImage(LPCTSTR name);
  PictureCache& GetPictures() { return m_pictures; }
  FontTable& GetFonts() { return m_fonts; }

  // The Window element of a layout.
  void SetInitSize(int cx, int cy);
  SIZE GetInitSize() const { return m_szInit; }
  void SetMinInfo(int cx, int cy);
  void SetMaxInfo(int cx, int cy);
  SIZE GetMinInfo() const { return m_szMin; }
  SIZE GetMaxInfo() const { return m_szMax; }
  void SetCaptionRect(RECT rc) { m_rcCaption = rc; }
  RECT GetCaptionRect() const { return m_rcCaption; }
  void SetBackgroundTransparent(bool transparent) { m_bTransparent = transparent; }
  bool IsBackgroundTransparent() const { return m_bTransparent; }

  CControlUI* GetHotControl() const { return m_pHot; }
  // The tooltip of the control under the mouse ("" when none), as the window shows it.
  const CDuiString& GetActiveToolTip() const { return m_sToolTip; }

  // Called by controls: one is going away, or changed its visibility.
  void ReapObjects(CControlUI* control);
  void ControlVisibilityChanged(CControlUI* control);

 private:
  void OnMouseMove(POINT pt);
  void OnButtonDown(POINT pt);
  void OnButtonUp(POINT pt);
  void SetHot(CControlUI* control, POINT pt);
  void UpdateToolTip();
  void OnSize(int cx, int cy);
  void LayoutRoot();
  void InvalidateWindow();

  HWND m_hWnd = 0;
  bool m_bPainted = false;          // the window has painted at least once
  unsigned m_paintAheadSource = 0;  // the pending idle source of PaintAheadWhenIdle
  std::unique_ptr<CControlUI> m_root;
  std::vector<INotifyUI*> m_notifiers;
  FontTable m_fonts;
  PictureCache m_pictures;
  CControlUI* m_pHot = nullptr;
  CControlUI* m_pPushed = nullptr;
  POINT m_ptLastMouse{-1, -1};
  CDuiString m_sToolTip;
  RECT m_rcInvalid{};
  RECT m_rcCaption{};
  SIZE m_szClient{};
  SIZE m_szInit{};
  SIZE m_szMin{};
  SIZE m_szMax{};
  bool m_bTransparent = false;
  // Expires with the manager, so that code after a notification can tell it is gone.
  std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}  // namespace DuiLib
