#include "Profile.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FileBytes.h"
#include "FileRewrite.h"
#include "IniDocument.h"
#include "LastError.h"
#include "PathText.h"

namespace {

// A file as it was read, with the document that refers to its bytes. A file that is missing or
// no regular file reads as empty.
struct LoadedFile {
  explicit LoadedFile(const std::string& path)
      : bytes(FileBytes::Read(path).value_or(FileBytes())), doc(IniDocument::Parse(bytes.View())) {}
  const FileBytes bytes;
  const IniDocument doc;
};

std::string TrimTrailingBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The bytes a read into a buffer of `size` characters can use: enough for size characters of
// any code page (at most four bytes each), so a longer value is cut here, before it is copied or
// converted, and still fills the buffer.
size_t BytesFor(DWORD size) { return static_cast<size_t>(size) * 4 + 4; }

// The names a visit gives, each ended by a zero, until they fill bound bytes.
std::string JoinList(const std::function<void(const std::function<bool(std::string_view)>&)>& visit,
                     size_t bound) {
  std::string out;
  visit([&](std::string_view name) {
    out.append(name.substr(0, bound - out.size()));
    out += '\0';
    return out.size() < bound;
  });
  return out;
}

// What a read gives, as bytes of the file: the value, the default or a zero-separated list.
struct Lookup {
  std::string text;
  bool isList;
};

Lookup LookUp(const LoadedFile& file, const std::optional<std::string>& section,
              const std::optional<std::string>& key, const std::string& defaultValue, DWORD size) {
  const size_t bound = BytesFor(size);
  if (!section) {
    return {JoinList([&](const auto& visit) { file.doc.VisitSectionNames(visit); }, bound), true};
  }
  if (!key) {
    return {JoinList([&](const auto& visit) { file.doc.VisitKeyNames(*section, visit); }, bound),
            true};
  }
  if (auto value = file.doc.Get(*section, *key))
    return {std::string(value->substr(0, bound)), false};
  return {TrimTrailingBlanks(defaultValue), false};
}

template <typename Char>
DWORD CopyResult(const std::basic_string<Char>& text, bool isList, Char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  if (isList) {
    if (text.empty()) {
      buffer[0] = 0;
      if (size > 1) buffer[1] = 0;
      return 0;
    }
    if (text.size() + 1 <= size) {
      std::copy(text.begin(), text.end(), buffer);
      buffer[text.size()] = 0;
      return static_cast<DWORD>(text.size());
    }
    if (size < 2) {
      buffer[0] = 0;
      return 0;
    }
    std::copy_n(text.begin(), size - 2, buffer);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
  }
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

// One change of a write: a null key deletes the section, a null value the key.
struct Change {
  std::optional<std::string> key;
  std::optional<std::string> value;
};

// Every change in one rewrite, or none.
BOOL Store(const std::optional<std::string>& section, const std::vector<Change>& changes,
           const std::string& path) {
  if (!section || path.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return RewriteFile(path, [&](std::string_view bytes, std::string& changed) {
    IniDocument doc = IniDocument::Parse(bytes);
    for (const Change& change : changes) {
      if (!change.key) {
        doc.DeleteSection(*section);
      } else if (!change.value) {
        doc.DeleteKey(*section, *change.key);
      } else if (!doc.Set(*section, *change.key, *change.value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
    }
    changed = doc.Serialize();
    return true;
  });
}

// The value's leading decimal number; the default when the key is missing.
UINT ReadInt(const std::string& section, const std::string& key, int defaultValue,
             const std::string& path) {
  const LoadedFile file(path);
  const std::optional<std::string_view> found = file.doc.Get(section, key);
  if (!found) return static_cast<UINT>(defaultValue);
  const std::string_view text = *found;
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  UINT value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  return negative ? 0u - value : value;
}

std::optional<std::string> Narrow(LPCSTR text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// Wide arguments become the file's bytes in the system code page, and back.
std::optional<std::string> Narrow(LPCWSTR text) {
  return text ? std::optional<std::string>(NarrowText(CP_ACP, text)) : std::nullopt;
}

std::u16string Widen(const std::string& bytes) { return WidenText(CP_ACP, bytes); }

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
  const LoadedFile file(FileSystemPath(fileName));
  const Lookup found =
      LookUp(file, Narrow(section), Narrow(key), Narrow(defaultValue).value_or(""), size);
  return CopyResult(found.text, found.isList, buffer, size);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName) {
  ProfileReadW read{key, defaultValue, buffer, size};
  GetPrivateProfileStringsW(section, {&read, 1}, fileName);
  return read.copied;
}

void GetPrivateProfileStringsW(LPCWSTR section, std::span<ProfileReadW> reads, LPCWSTR fileName) {
  const LoadedFile file(FileSystemPath(fileName));
  for (ProfileReadW& read : reads) {
    const Lookup found = LookUp(file, Narrow(section), Narrow(read.key),
                                Narrow(read.defaultValue).value_or(""), read.size);
    read.copied = CopyResult(Widen(found.text), found.isList, read.buffer, read.size);
  }
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return Store(Narrow(section), {{Narrow(key), Narrow(value)}}, FileSystemPath(fileName));
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  return Store(Narrow(section), {{Narrow(key), Narrow(value)}}, FileSystemPath(fileName));
}

BOOL WritePrivateProfileStringsW(LPCWSTR section, std::span<const ProfileValueW> values,
                                 LPCWSTR fileName) {
  std::vector<Change> changes;
  for (const ProfileValueW& value : values) {
    if (!value.key || value.value.find(u'\0') != std::u16string_view::npos) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    changes.push_back({Narrow(value.key), NarrowText(CP_ACP, value.value)});
  }
  return Store(Narrow(section), changes, FileSystemPath(fileName));
}

bool ProfileReadsBackW(std::u16string_view value) {
  return value.find(u'\0') == std::u16string_view::npos &&
         IniDocument::ReadsBackWhole(NarrowText(CP_ACP, value));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  return ReadInt(section, key, defaultValue, FileSystemPath(fileName));
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  return ReadInt(*Narrow(section), *Narrow(key), defaultValue, FileSystemPath(fileName));
}
