/*
 * Implements the directory search calls. StartSearch reads the matching entries of a folder at
 * once, together with their stat data, and sorts them by name. It stores them in a FindObject that
 * is registered as a handle. FindFirst fills the caller's record from the first entry and FindNext
 * walks the rest through the object's cursor. The A and W calls differ only in how the stored name
 * is converted.
 */
#include "FindFile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files.h"
#include "Handle.h"
#include "LastError.h"
#include "PathText.h"

namespace {

struct FoundEntry {
  std::string name;  // as the file system spells it
  DWORD attributes;
  // 0 for folders.
  std::uint64_t size;
  FILETIME written;
  FILETIME accessed;
  FILETIME changed;
};

// Holds a snapshot: changes made to the folder after the search starts are not seen.
class FindObject : public KernelObject {
 public:
  explicit FindObject(std::vector<FoundEntry> entries) : m_entries(std::move(entries)) {}
  // Hands out each entry once, then null.
  const FoundEntry* Next() { return m_next < m_entries.size() ? &m_entries[m_next++] : nullptr; }

 private:
  std::vector<FoundEntry> m_entries;
  size_t m_next = 0;
};

// 100-nanosecond intervals since 1601.
FILETIME ToFileTime(const timespec& t) {
  // 11644473600 is the number of seconds between the 1601 and 1970 epochs, so tv_sec 0 gives
  // 116444736000000000 ticks.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ULL) * 10000000ULL + t.tv_nsec / 100;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

HANDLE StartSearch(const std::string& pattern, const FoundEntry** first) {
  const size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  // fnmatch would demand a dot in "*.*", so it becomes "*" to match every name.
  if (mask == "*.*") mask = "*";
  std::vector<FoundEntry> entries;
  // An empty mask (a pattern ending in '/') opens nothing and so ends as not found.
  if (DIR* dir = mask.empty() ? nullptr : ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      // Without FNM_PERIOD a leading dot is not special, so "*" also matches "." and "..".
      if (::fnmatch(mask.c_str(), entry->d_name, FNM_CASEFOLD) != 0) continue;
      struct stat st;
      const std::string full = folder + "/" + entry->d_name;
      // stat follows links, so a dangling link fails here and is skipped.
      if (::stat(full.c_str(), &st) != 0) continue;
      const bool isDir = S_ISDIR(st.st_mode);
      DWORD attributes = isDir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
      struct stat link;
      if (::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
      entries.push_back({entry->d_name, attributes,
                         isDir ? 0 : static_cast<std::uint64_t>(st.st_size), ToFileTime(st.st_mtim),
                         ToFileTime(st.st_atim), ToFileTime(st.st_ctim)});
    }
    ::closedir(dir);
  }
  // Also reached when the folder cannot be opened.
  if (entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Byte order of names, so the listing does not depend on readdir's order.
  std::sort(entries.begin(), entries.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  auto object = std::make_unique<FindObject>(std::move(entries));
  *first = object->Next();
  return RegisterHandle(std::move(object));
}

template <typename Data, typename Char>
void Fill(const FoundEntry& entry, const std::basic_string<Char>& name, Data* data) {
  *data = Data{};
  data->dwFileAttributes = entry.attributes;
  // The status-change time stands in for the creation time.
  data->ftCreationTime = entry.changed;
  data->ftLastAccessTime = entry.accessed;
  data->ftLastWriteTime = entry.written;
  data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(entry.size);
  // At most MAX_PATH - 1 characters, so the terminator left by zeroing survives.
  const size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
  std::copy_n(name.begin(), n, data->cFileName);
}

void FillA(const FoundEntry& entry, WIN32_FIND_DATAA* data) {
  Fill(entry, AnsiFromFileSystem(entry.name), data);
}
void FillW(const FoundEntry& entry, WIN32_FIND_DATAW* data) {
  Fill(entry, WideFromFileSystem(entry.name), data);
}

template <typename Data, typename Filler>
HANDLE FindFirst(const std::string& pattern, Data* data, Filler fill) {
  // Checked before searching, so a null record never leaves a handle registered.
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const FoundEntry* first = nullptr;
  HANDLE search = StartSearch(pattern, &first);
  if (search != INVALID_HANDLE_VALUE) fill(*first, data);
  return search;
}

template <typename Data, typename Filler>
BOOL FindNext(HANDLE search, Data* data, Filler fill) {
  FindObject* object = HandleObject<FindObject>(search);
  if (object == nullptr || data == nullptr) {
    // A bad handle is reported before a null record.
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const FoundEntry* entry = object->Next();
  if (entry == nullptr) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  fill(*entry, data);
  return TRUE;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  return FindFirst(FileSystemPath(pattern), data, FillA);
}
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  return FindFirst(FileSystemPath(pattern), data, FillW);
}
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) { return FindNext(search, data, FillA); }
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) { return FindNext(search, data, FillW); }

BOOL FindClose(HANDLE search) {
  // Refuses handles of other kinds, so a file handle is not closed through FindClose.
  if (HandleObject<FindObject>(search) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(search);
}
