/*
 * Reads and writes section Tongji of tongji.ini through the wide profile calls, converting between
 * the thread's ANSI page and UTF-16. Before storing, a write checks that each value would read
 * back unchanged and within length. Reads fetch all keys in one batch and fall back to each key's
 * default. GetDeviceGuid builds on both and caches its id under a mutex.
 */
#include "foundation/TongjiStore.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/TextConversion.h"
#include "win32/Guid.h"
#include "win32/ModulePath.h"
#include "win32/Profile.h"

namespace {

constexpr char16_t kSection[] = u"Tongji";

TongjiFit FitOfWide(std::u16string_view value) {
  if (value.size() > kMaxTongjiValue) return TongjiFit::TooLong;
  return ProfileReadsBackW(value) ? TongjiFit::Whole : TongjiFit::Changed;
}

// The value as the wide profile call takes it, when it comes back whole; the fit otherwise.
TongjiFit StoredForm(std::string_view value, std::u16string& wide) {
  // The conversions end a text at its first zero.
  if (value.find('\0') != std::string_view::npos) return TongjiFit::Changed;
  const std::string ansi(value);
  wide = AnsiToUnicode(ansi);
  try {
    // A value that does not survive ANSI to UTF-16 and back is refused. A failed widening gives an
    // empty text, which differs from any non-empty value.
    if (UnicodeToAnsi(wide) != ansi) return TongjiFit::Changed;
  } catch (const ConversionError&) {
    return TongjiFit::Changed;
  }
  return FitOfWide(wide);
}

}  // namespace

std::string GetTongjiIniPath() {
  std::u16string path(PATH_MAX, u'\0');
  if (GetModuleFileNameW(nullptr, path.data(), PATH_MAX) == 0) return {};
  path.resize(path.find(u'\0'));
  // Keeps the folder with its trailing '/'. With no '/', npos + 1 is 0 and only the file name is
  // left.
  path.erase(path.rfind(u'/') + 1);
  return ToAnsiString(path + u"tongji.ini");
}

std::string ReadTongji(const char16_t* key, const char16_t* defaultValue) {
  return ReadTongjiValues({{key, defaultValue}}).front();
}

std::vector<std::string> ReadTongjiValues(std::initializer_list<TongjiKey> keys) {
  const std::string path = GetTongjiIniPath();
  // One character more than a kept value may have: a value that fills the buffer is too long.
  // Left unfilled: the call writes only what it copies, so the pages of a short value are all
  // that is touched.
  constexpr DWORD kCapacity = kMaxTongjiValue + 2;
  // The buffers are owned here and outlive the batch read, which writes into them through reads.
  std::vector<std::unique_ptr<char16_t[]>> buffers;
  std::vector<ProfileReadW> reads;
  for (const TongjiKey& key : keys) {
    buffers.emplace_back(new char16_t[kCapacity]);
    reads.push_back(
        {key.key, key.defaultValue ? key.defaultValue : u"", buffers.back().get(), kCapacity});
  }
  if (!path.empty()) GetPrivateProfileStringsW(kSection, reads, AnsiToUnicode(path).c_str());
  std::vector<std::string> values;
  for (const ProfileReadW& read : reads) {
    // copied equal to kMaxTongjiValue + 1 means the buffer filled, so the value is too long and
    // the default is used. Every key falls back the same way when the path is unknown.
    const bool kept = !path.empty() && read.copied <= kMaxTongjiValue;
    values.push_back(UnicodeToAnsi(kept ? std::u16string(read.buffer, read.copied)
                                        : std::u16string(read.defaultValue)));
  }
  return values;
}

bool WriteTongji(const char16_t* key, const char16_t* value) {
  const std::string path = GetTongjiIniPath();
  if (path.empty()) return false;
  // Checked before the write, so a refused value leaves the file untouched; a null value goes
  // straight to the profile call.
  if (value && FitOfWide(value) != TongjiFit::Whole) return false;
  return WritePrivateProfileStringW(kSection, key, value, AnsiToUnicode(path).c_str()) != FALSE;
}

TongjiFit FitInTongji(std::string_view value) {
  std::u16string wide;
  return StoredForm(value, wide);
}

bool WriteTongjiValues(std::initializer_list<TongjiValue> values) {
  // Sized up front so the forms that stored refers to never move; wide[stored.size()] is the slot
  // of the current value.
  std::vector<std::u16string> wide(values.size());
  std::vector<ProfileValueW> stored;
  for (const TongjiValue& value : values) {
    std::u16string& form = wide[stored.size()];
    if (StoredForm(value.value, form) != TongjiFit::Whole) return false;
    stored.push_back({value.key, form});
  }
  // Every value is checked before the path is looked up, so one bad value means none is stored.
  const std::string path = GetTongjiIniPath();
  if (path.empty()) return false;
  return WritePrivateProfileStringsW(kSection, stored, AnsiToUnicode(path).c_str()) != FALSE;
}

std::string GetDeviceGuid() {
  static std::mutex mutex;
  static std::string cached;
  std::lock_guard lock(mutex);
  if (!cached.empty()) return cached;
  cached = ReadTongji(u"Guid", u"0");
  // A stored "0" or an empty value means there is no id yet. If CoCreateGuid then fails, the
  // cached "0" is returned here and by every later call.
  if (cached != "0" && !cached.empty()) return cached;
  GUID guid;
  if (CoCreateGuid(&guid) != S_OK) return cached;
  char text[64];
  std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1,
                guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  cached = text;
  // The id stays cached even when the write fails, so it is the same for the rest of the process.
  WriteTongji(u"Guid", AnsiToUnicode(cached).c_str());
  return cached;
}
