#include "foundation/TongjiStore.h"

#include <climits>
#include <cstdio>
#include <limits>
#include <mutex>

#include "foundation/TextConversion.h"
#include "win32/Guid.h"
#include "win32/ModulePath.h"
#include "win32/Profile.h"

namespace {

constexpr char16_t kSection[] = u"Tongji";
constexpr DWORD kFirstCapacity = 260;
constexpr DWORD kMaxCapacity = std::numeric_limits<DWORD>::max();

}  // namespace

std::string GetTongjiIniPath() {
  std::u16string path(PATH_MAX, u'\0');
  if (GetModuleFileNameW(nullptr, path.data(), PATH_MAX) == 0) return {};
  path.resize(path.find(u'\0'));
  path.erase(path.rfind(u'/') + 1);
  return ToAnsiString(path + u"tongji.ini");
}

std::string ReadTongji(const char16_t* key, const char16_t* defaultValue) {
  const std::string path = GetTongjiIniPath();
  if (path.empty()) return UnicodeToAnsi(defaultValue ? defaultValue : u"");
  const std::u16string file = AnsiToUnicode(path);
  // The profile call cuts a value to its buffer and then fills it to the last character, so a
  // full buffer means the value may go on: read again into one twice the size.
  std::u16string buffer(kFirstCapacity, u'\0');
  for (;;) {
    const DWORD copied = GetPrivateProfileStringW(kSection, key, defaultValue, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), file.c_str());
    if (copied + 1 < buffer.size() || buffer.size() > kMaxCapacity / 2) {
      buffer.resize(copied);
      return UnicodeToAnsi(buffer);
    }
    buffer.assign(buffer.size() * 2, u'\0');
  }
}

void WriteTongji(const char16_t* key, const char16_t* value) {
  const std::string path = GetTongjiIniPath();
  if (path.empty()) return;
  WritePrivateProfileStringW(kSection, key, value, AnsiToUnicode(path).c_str());
}

std::string GetDeviceGuid() {
  static std::mutex mutex;
  static std::string cached;
  std::lock_guard lock(mutex);
  if (!cached.empty()) return cached;
  cached = ReadTongji(u"Guid", u"0");
  if (cached != "0" && !cached.empty()) return cached;
  GUID guid;
  if (CoCreateGuid(&guid) != S_OK) return cached;
  char text[64];
  std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1,
                guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  cached = text;
  WriteTongji(u"Guid", AnsiToUnicode(cached).c_str());
  return cached;
}
