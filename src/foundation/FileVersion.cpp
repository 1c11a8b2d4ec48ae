/*
 * Reads strings from a file's version resource. LoadBlock fetches the whole resource into a buffer
 * sized by the system's size query. FirstTranslation picks the first language and code page pair.
 * Both getters build the query path "\StringFileInfo\<eight hex digits>\key" from that pair and
 * copy the found string out of the buffer. The wide and narrow forms differ only in character
 * width.
 */
#include "foundation/FileVersion.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/InstallFolders.h"
#include "win32/Version.h"

namespace {

// The translation's first entry with its halves swapped: language above, code page below.
bool FirstTranslation(const std::vector<char>& block, unsigned long* translation) {
  LPVOID value = nullptr;
  UINT length = 0;
  // Fewer than 4 bytes holds no whole entry, so the lookup fails.
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
    return false;
  DWORD entry;
  std::memcpy(&entry, value, sizeof entry);
  *translation = (entry << 16) | (entry >> 16);
  return true;
}

template <typename Char, typename SizeFn, typename InfoFn>
bool LoadBlock(const std::basic_string<Char>& path, SizeFn size, InfoFn info,
               std::vector<char>* block) {
  // A size of 0 means the file has no readable version resource.
  const DWORD bytes = size(path.c_str(), nullptr);
  if (bytes == 0) return false;
  block->assign(bytes, '\0');
  return info(path.c_str(), 0, bytes, block->data());
}

}  // namespace

std::u16string GetFileVersionStringW(const std::u16string& key, const std::u16string& path) {
  std::vector<char> block;
  unsigned long translation = 0;
  if (key.empty() || path.empty() ||
      !LoadBlock(path, GetFileVersionInfoSizeW, GetFileVersionInfoW, &block) ||
      !FirstTranslation(block, &translation)) {
    return {};
  }
  char prefix[40];
  // %08lx zero-pads the pair to the eight hex digits the path needs, well inside the 40-character
  // buffer.
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%08lx\\", translation);
  const std::u16string subBlock = std::u16string(prefix, prefix + std::strlen(prefix)) + key;
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), subBlock.c_str(), &value, &length)) return {};
  // The value points into block, so it is copied out before block is freed.
  return std::u16string(static_cast<const char16_t*>(value));
}

std::string GetFileVersionStringA(const std::string& key, const std::string& path) {
  std::vector<char> block;
  unsigned long translation = 0;
  if (key.empty() || path.empty() ||
      !LoadBlock(path, GetFileVersionInfoSizeA, GetFileVersionInfoA, &block) ||
      !FirstTranslation(block, &translation)) {
    return {};
  }
  char subBlock[128];
  // A path longer than 127 characters is cut by snprintf, and the query then looks up the cut
  // name.
  std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%08lx\\%s", translation, key.c_str());
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), subBlock, &value, &length)) return {};
  return std::string(static_cast<const char*>(value));
}

std::u16string GetFileVersionW(const std::u16string& fileName) {
  // The executable folder ends with '/', so fileName is a bare name such as "TradeLark".
  return GetFileVersionStringW(u"FileVersion", GetExeFolderW() + fileName);
}

std::string GetFileVersionA(const std::string& fileName) {
  return GetFileVersionStringA("FileVersion", GetExeFolderA() + fileName);
}
