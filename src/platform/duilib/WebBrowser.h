#pragma once
// The browser control's COM face as the program uses it: IUnknown, IWebBrowser2 (Navigate,
// GoBack, Refresh), BSTR with SysAllocString, and the ids of the control and its interface.

#include <cstring>

#include "win32/Types.h"

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using BSTR = char16_t*;

// Only ever passed absent (null) by the program.
struct VARIANT {
  unsigned short vt;
};

inline bool IsEqualGUID(const GUID& a, const GUID& b) {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IWebBrowser2 = {
    0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
inline constexpr CLSID CLSID_WebBrowser = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The hosted browser belongs to its control: Release never frees it, and the pointer is valid
// while the control exists.
class IWebBrowser2 : public IUnknown {
 public:
  virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                           VARIANT* headers) = 0;
  virtual HRESULT GoBack() = 0;
  virtual HRESULT Refresh() = 0;

 protected:
  ~IWebBrowser2() = default;
};

// A UTF-16 string with its length in front; null for null. SysFreeString takes it back.
BSTR SysAllocString(const char16_t* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
