#pragma once
// The base of every control of the kit's retained tree. A control knows its rectangle in window
// coordinates, its look (background colour and picture, text, tooltip) and its state; it paints
// itself on request and asks its paint manager to repaint only its own rectangle when it changes.
// Controls belong to their parent container; the program keeps raw pointers into the tree.

#include <functional>
#include <string>
#include <vector>

#include "Attributes.h"
#include "UIDefines.h"

typedef struct _cairo cairo_t;

namespace DuiLib {

class CPaintManagerUI;
class CContainerUI;

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual LPCTSTR GetClass() const;
  // The control as the named kind ("Control", "Container", "Label", "Button", ...), or null.
  virtual void* GetInterface(LPCTSTR name);

  const CDuiString& GetName() const { return m_sName; }
  void SetName(LPCTSTR name);

  virtual CDuiString GetText() const;
  virtual void SetText(LPCTSTR text);

  // Window coordinates. SetPos on a floating control also moves its place in the parent, so a
  // later layout keeps it.
  const RECT& GetPos() const { return m_rcItem; }
  virtual void SetPos(RECT rc);
  int GetWidth() const { return m_rcItem.right - m_rcItem.left; }
  int GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
  bool IsFloat() const { return m_bFloat; }
  void SetFloat(bool floating);
  POINT GetFixedXY() const { return m_cXY; }
  void SetFixedXY(POINT xy);
  int GetFixedWidth() const { return m_cxyFixed.cx; }
  int GetFixedHeight() const { return m_cxyFixed.cy; }
  void SetFixedWidth(int cx);
  void SetFixedHeight(int cy);

  bool IsVisible() const { return m_bVisible; }
  virtual void SetVisible(bool visible = true);
  // Visible itself and through every ancestor.
  bool IsShown() const;
  bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled = true);
  bool IsMouseEnabled() const { return m_bMouseEnabled; }
  void SetMouseEnabled(bool enabled = true);

  DWORD GetBkColor() const { return m_dwBkColor; }
  void SetBkColor(DWORD color);
  CDuiString GetBkImage() const { return m_sBkImage; }
  // Drops the paint manager's cached picture of that name first, so a file rewritten under the
  // same name shows its new content.
  void SetBkImage(LPCTSTR image);
  CDuiString GetToolTip() const { return m_sToolTip; }
  void SetToolTip(LPCTSTR text);
  UINT_PTR GetTag() const { return m_pTag; }
  void SetTag(UINT_PTR tag) { m_pTag = tag; }

  // Unknown attributes are ignored.
  virtual void SetAttribute(LPCTSTR name, LPCTSTR value);

  CPaintManagerUI* GetManager() const { return m_pManager; }
  CControlUI* GetParent() const { return m_pParent; }
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

  void Invalidate();
  // The topmost visible control under the point that takes the mouse, or null.
  virtual CControlUI* FindControlAt(POINT pt);
  virtual void DoPaint(cairo_t* cr, const RECT& rcPaint);
  // True when the control paints every pixel of rc opaquely (its background colour or a
  // stretched opaque picture), so that nothing below it there needs painting.
  bool CoversOpaquely(const RECT& rc, cairo_t* cr);
  // Calls visit with each picture this control and its shown descendants draw as they are now,
  // and the control that draws it.
  using PictureVisit = std::function<void(CControlUI& control, const std::string& file)>;
  virtual void ForEachShownPicture(const PictureVisit& visit);
  virtual void DoEvent(TEventUI& event);
  // Where a floating control goes inside its parent's rectangle.
  RECT FloatRect(const RECT& parent) const;

 protected:
  virtual void PaintBkColor(cairo_t* cr);
  virtual void PaintBkImage(cairo_t* cr);
  virtual void PaintStatusImage(cairo_t* cr);
  virtual void PaintText(cairo_t* cr);
  // Draws a picture attribute over the control (stretched, or into its dest rectangle).
  void DrawImage(cairo_t* cr, const ImageSpec& image);
  void PrepareShownImage(const ImageSpec& image);
  // Where a picture attribute is drawn: the control, or its dest rectangle (window coordinates).
  RECT ImageRect(const ImageSpec& image) const;
  // Sets a picture member and repaints; false when nothing changed.
  bool SetImage(ImageSpec& image, CDuiString& source, LPCTSTR value);
  // The parent's rectangle, or this control's when it has no parent.
  RECT ParentRect() const;

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  CDuiString m_sName;
  CDuiString m_sText;
  CDuiString m_sToolTip;
  CDuiString m_sBkImage;
  ImageSpec m_bkImage;
  RECT m_rcItem{};
  POINT m_cXY{};
  SIZE m_cxyFixed{};
  DWORD m_dwBkColor = 0;
  UINT_PTR m_pTag = 0;
  bool m_bFloat = false;
  bool m_bVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
};

}  // namespace DuiLib
