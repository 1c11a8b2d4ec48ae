/*
 * Serves Win32 version resources from a text section of an ELF file. Each call reads the section,
 * parses its Name=Value lines into entries and packs them into a binary block.
 * GetFileVersionInfoSize and GetFileVersionInfo build that block afresh and report its size or
 * copy it. VerQueryValue then walks the caller's copy, matching keys without case, and points into
 * it. Nothing is cached, so a size query and the following copy each reread the file.
 */
#include "Version.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "ElfSection.h"
#include "LastError.h"
#include "PathText.h"

namespace {

constexpr char kSectionName[] = ".tradelark_version";
constexpr size_t kSectionLimit = 64 * 1024;
// Tag at the block's start; FindEntry rejects a block that lacks it.
constexpr char kMagic[4] = {'T', 'L', 'V', 'B'};

// Block layout: header, then entries, each 4-byte aligned:
//   u32 entry size, u32 key bytes, u32 narrow bytes, u32 wide bytes, key, narrow, wide.
// Key and strings carry their terminating zeros; the translation's narrow part is its 4 bytes.
struct BlockHeader {
  char magic[4];
  std::uint32_t size;
  std::uint32_t count;
};

struct EntryHeader {
  std::uint32_t size;
  std::uint32_t keyBytes;
  std::uint32_t narrowBytes;
  std::uint32_t wideBytes;
};

// One parsed value; binary marks the translation, whose narrow holds raw bytes and whose wide is
// empty.
struct Entry {
  std::string key;
  std::string narrow;
  std::u16string wide;
  bool binary;
};

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

std::vector<Entry> ParseSection(const std::string& text) {
  std::vector<Entry> entries;
  unsigned lang = 0, page = 0;
  bool haveTranslation = false;
  std::vector<std::pair<std::string, std::string>> strings;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    // Lines without '=' or with an embedded zero are skipped, since keys and values are stored
    // zero-terminated.
    if (eq == std::string::npos || line.find('\0') != std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (name == "Translation") {
      // Each Translation line overwrites the last, so a later malformed one leaves the section
      // with no translation.
      haveTranslation = std::sscanf(value.c_str(), "%4x %4x", &lang, &page) == 2;
    } else if (!name.empty()) {
      strings.emplace_back(name, value);
    }
  }
  // Without a translation there is no StringFileInfo prefix to build, so the section yields
  // nothing and LoadBlock reports it missing.
  if (!haveTranslation) return entries;
  // Little-endian words: language 0x0804 and code page 0x04b0 give the bytes 04 08 b0 04.
  const unsigned char translation[4] = {
      static_cast<unsigned char>(lang), static_cast<unsigned char>(lang >> 8),
      static_cast<unsigned char>(page), static_cast<unsigned char>(page >> 8)};
  entries.push_back({"\\VarFileInfo\\Translation",
                     std::string(reinterpret_cast<const char*>(translation), 4),
                     {},
                     true});
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", lang, page);
  for (const auto& [name, value] : strings) {
    // Values are UTF-8 in the section; the narrow copy is the wide text converted to the system
    // code page.
    const std::u16string wide = WidenText(CP_UTF8, value);
    entries.push_back({prefix + name, NarrowText(CP_ACP, wide), wide, false});
  }
  return entries;
}

std::vector<char> BuildBlock(const std::vector<Entry>& entries) {
  // Room for the header is reserved first; it is written at the end, once the total size is known.
  std::vector<char> block(sizeof(BlockHeader));
  for (const Entry& entry : entries) {
    EntryHeader header;
    header.keyBytes = static_cast<std::uint32_t>(entry.key.size() + 1);
    header.narrowBytes = static_cast<std::uint32_t>(entry.narrow.size() + (entry.binary ? 0 : 1));
    // String entries always have wideBytes of at least 2 for the terminator, which is how Query
    // tells them from the binary translation entry.
    header.wideBytes = static_cast<std::uint32_t>(entry.binary ? 0 : (entry.wide.size() + 1) * 2);
    const size_t keyAt = sizeof header;
    const size_t narrowAt = keyAt + header.keyBytes;
    const size_t wideAt = Align4(narrowAt + header.narrowBytes);
    // Translation entry: a 24-character key gives keyBytes 25, narrow at 41, its 4 bytes reach 45,
    // wide at 48, size 48.
    header.size = static_cast<std::uint32_t>(Align4(wideAt + header.wideBytes));
    std::vector<char> bytes(header.size, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + keyAt, entry.key.data(), entry.key.size());
    std::memcpy(bytes.data() + narrowAt, entry.narrow.data(), entry.narrow.size());
    std::memcpy(bytes.data() + wideAt, entry.wide.data(), entry.wide.size() * 2);
    block.insert(block.end(), bytes.begin(), bytes.end());
  }
  BlockHeader header;
  std::memcpy(header.magic, kMagic, 4);
  header.size = static_cast<std::uint32_t>(block.size());
  header.count = static_cast<std::uint32_t>(entries.size());
  std::memcpy(block.data(), &header, sizeof header);
  return block;
}

std::optional<std::vector<char>> LoadBlock(const std::string& path) {
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  // A missing section and one with no usable translation both end as
  // ERROR_RESOURCE_TYPE_NOT_FOUND.
  auto section = ReadElfSection(path, kSectionName, kSectionLimit);
  std::vector<Entry> entries = section ? ParseSection(*section) : std::vector<Entry>();
  if (entries.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  return BuildBlock(entries);
}

DWORD BlockSize(const std::string& path, DWORD* handle) {
  if (handle) *handle = 0;
  auto block = LoadBlock(path);
  return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL CopyBlock(const std::string& path, DWORD size, LPVOID data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto block = LoadBlock(path);
  if (!block) return FALSE;
  // The block is rebuilt here, so size must cover this build; it equals BlockSize's result while
  // the file is unchanged.
  if (size < block->size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block->data(), block->size());
  return TRUE;
}

bool SameKey(std::string_view stored, std::string_view asked) {
  // Stored keys start with a backslash; when the asked key does not, that backslash is dropped, so
  // "StringFileInfo\..." and "\StringFileInfo\..." both match. Case is folded for ASCII letters
  // only.
  if (!stored.empty() && (asked.empty() || asked.front() != '\\')) stored.remove_prefix(1);
  if (stored.size() != asked.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(stored[i]) != lower(asked[i])) return false;
  }
  return true;
}

// Finds the entry named `key` in a block that GetFileVersionInfo filled; null when none.
const EntryHeader* FindEntry(LPCVOID block, const std::string& key) {
  if (block == nullptr) return nullptr;
  const char* base = static_cast<const char*>(block);
  BlockHeader header;
  std::memcpy(&header, base, sizeof header);
  if (std::memcmp(header.magic, kMagic, 4) != 0) return nullptr;
  size_t at = sizeof header;
  // The walk stops after count entries or when no further entry header fits inside the block's
  // declared size.
  for (std::uint32_t i = 0; i < header.count && at + sizeof(EntryHeader) <= header.size; ++i) {
    const auto* entry = reinterpret_cast<const EntryHeader*>(base + at);
    // An entry whose size or key length would leave the block ends the whole search with null, not
    // just that entry.
    if (entry->size < sizeof(EntryHeader) || entry->size > header.size - at ||
        entry->keyBytes == 0 || entry->keyBytes > entry->size - sizeof(EntryHeader)) {
      return nullptr;
    }
    if (SameKey(std::string_view(base + at + sizeof(EntryHeader), entry->keyBytes - 1), key))
      return entry;
    at += entry->size;
  }
  return nullptr;
}

BOOL Query(LPCVOID block, const std::string& key, bool wide, LPVOID* value, UINT* length) {
  const EntryHeader* entry = FindEntry(block, key);
  if (entry == nullptr || value == nullptr) return FALSE;
  char* base = const_cast<char*>(reinterpret_cast<const char*>(entry));
  char* narrow = base + sizeof(EntryHeader) + entry->keyBytes;
  if (entry->wideBytes == 0) {  // binary: the translation
    *value = narrow;
    if (length) *length = entry->narrowBytes;
    return TRUE;
  }
  char* wideText = base + Align4(sizeof(EntryHeader) + entry->keyBytes + entry->narrowBytes);
  *value = wide ? wideText : narrow;
  // Lengths exclude the terminator: wideBytes 12 gives 5 characters, narrowBytes 6 gives 5.
  if (length) *length = wide ? entry->wideBytes / 2 - 1 : entry->narrowBytes - 1;
  return TRUE;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle) {
  return BlockSize(FileSystemPath(file), handle);
}
DWORD GetFileVersionInfoSizeA(LPCSTR file, DWORD* handle) {
  return BlockSize(FileSystemPath(file), handle);
}
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, LPVOID data) {
  return CopyBlock(FileSystemPath(file), size, data);
}
BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
  return CopyBlock(FileSystemPath(file), size, data);
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, UINT* length) {
  if (subBlock == nullptr) return FALSE;
  // Converted to UTF-8 to compare with the stored keys; the W form answers with the wide text.
  return Query(block, NarrowText(CP_UTF8, subBlock), true, value, length);
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length) {
  if (subBlock == nullptr) return FALSE;
  return Query(block, subBlock, false, value, length);
}
