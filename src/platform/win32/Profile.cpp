#include "Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "IniDocument.h"
#include "LastError.h"
#include "PathText.h"

namespace {

// Serialises this process's read-modify-write cycles, so two writers never drop each other's key.
std::mutex g_writeMutex;

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

IniDocument Load(const std::string& path) {
  return IniDocument::Parse(ReadWholeFile(path).value_or(""));
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a sibling temporary file and renames it over the target.
BOOL Replace(const std::string& path, const std::string& bytes) {
  struct stat st;
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  std::string temp = path + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    SetLastError(ErrorFromErrno(ok ? errno : err));
    ::unlink(temp.c_str());
    return FALSE;
  }
  return TRUE;
}

std::string TrimTrailingBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string JoinList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += name + '\0';
  return out;
}

// What a read gives, as bytes of the file: the value, the default or a zero-separated list.
struct Lookup {
  std::string text;
  bool isList;
};

Lookup LookUp(const std::optional<std::string>& section, const std::optional<std::string>& key,
              const std::string& defaultValue, const std::string& path) {
  const IniDocument doc = Load(path);
  if (!section) return {JoinList(doc.SectionNames()), true};
  if (!key) return {JoinList(doc.KeyNames(*section)), true};
  if (auto value = doc.Get(*section, *key)) return {*value, false};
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

BOOL Store(const std::optional<std::string>& section, const std::optional<std::string>& key,
           const std::optional<std::string>& value, const std::string& path) {
  if (!section || path.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(g_writeMutex);
  IniDocument doc = Load(path);
  if (!key) {
    doc.DeleteSection(*section);
  } else if (!value) {
    doc.DeleteKey(*section, *key);
  } else if (!doc.Set(*section, *key, *value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Replace(path, doc.Serialize());
}

UINT ParseInt(const std::string& text, int defaultValue, bool found) {
  if (!found) return static_cast<UINT>(defaultValue);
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
  const Lookup found = LookUp(Narrow(section), Narrow(key), Narrow(defaultValue).value_or(""),
                              FileSystemPath(fileName));
  return CopyResult(found.text, found.isList, buffer, size);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName) {
  const Lookup found = LookUp(Narrow(section), Narrow(key), Narrow(defaultValue).value_or(""),
                              FileSystemPath(fileName));
  return CopyResult(Widen(found.text), found.isList, buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return Store(Narrow(section), Narrow(key), Narrow(value), FileSystemPath(fileName));
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  return Store(Narrow(section), Narrow(key), Narrow(value), FileSystemPath(fileName));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  auto value = Load(FileSystemPath(fileName)).Get(section, key);
  return ParseInt(value.value_or(""), defaultValue, value.has_value());
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  auto value = Load(FileSystemPath(fileName)).Get(*Narrow(section), *Narrow(key));
  return ParseInt(value.value_or(""), defaultValue, value.has_value());
}
