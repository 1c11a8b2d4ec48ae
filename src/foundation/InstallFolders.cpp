#include "foundation/InstallFolders.h"

#include <climits>
#include <cstring>

#include "win32/Files.h"
#include "win32/FindFile.h"
#include "win32/ModulePath.h"

namespace {

// Linux paths may be far longer than the system's 260 characters.
constexpr DWORD kPathCapacity = PATH_MAX;

constexpr char kResourceFolder[] = "resource";
constexpr char kLotteryFolder[] = "/lottery";
constexpr char kSmallImageFolder[] = "tradelark_small";
constexpr char kBigImageFolder[] = "tradelark_big";
// ".%08x%08x.part" after the target's name.
constexpr std::size_t kPartialHexDigits = 16;
constexpr char kPartialEnd[] = ".part";

template <typename Char, typename GetName, typename Split>
std::basic_string<Char> ExeFolder(GetName getName, Split split) {
  std::basic_string<Char> path(kPathCapacity, Char(0));
  if (getName(nullptr, path.data(), kPathCapacity) == 0) return {};
  std::basic_string<Char> drive(_MAX_DRIVE, Char(0));
  std::basic_string<Char> dir(kPathCapacity, Char(0));
  if (split(path.c_str(), drive.data(), drive.size(), dir.data(), dir.size(), nullptr, 0, nullptr,
            0) != 0) {
    return {};
  }
  return std::basic_string<Char>(drive.c_str()) + dir.c_str();
}

std::string EnsureFolder(const std::string& path) {
  if (!PathFileExistsA(path.c_str())) CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

std::string LotterySubfolder(const char* name) {
  return EnsureFolder(GetLotteryFolder() + name) + "/";
}

bool IsPlainFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// folder ends with '/'.
void RemovePartialDownloadsIn(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*" + kPartialEnd).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        IsPartialDownloadName(found.cFileName)) {
      DeleteFileA((folder + found.cFileName).c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

std::u16string GetExeFolderW() { return ExeFolder<char16_t>(GetModuleFileNameW, _wsplitpath_s); }

std::string GetExeFolderA() { return ExeFolder<char>(GetModuleFileNameA, _splitpath_s); }

std::string GetLotteryFolder() {
  const std::string resource = EnsureFolder(GetExeFolderA() + kResourceFolder);
  return EnsureFolder(resource + kLotteryFolder) + "/";
}

std::string GetSmallImageFolder() { return LotterySubfolder(kSmallImageFolder); }

std::string GetBigImageFolder() { return LotterySubfolder(kBigImageFolder); }

bool IsPartialDownloadName(const std::string& name) {
  const std::size_t tail = 1 + kPartialHexDigits + std::strlen(kPartialEnd);
  if (name.size() <= tail || !name.ends_with(kPartialEnd)) return false;
  const std::size_t dot = name.size() - tail;
  if (name[dot] != '.') return false;
  for (std::size_t i = dot + 1; i <= dot + kPartialHexDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void RemovePartialDownloads() {
  const std::string exe = GetExeFolderA();
  if (exe.empty()) return;
  const std::string resource = exe + kResourceFolder;
  const std::string lottery = resource + kLotteryFolder;
  if (!IsPlainFolder(resource) || !IsPlainFolder(lottery)) return;
  RemovePartialDownloadsIn(lottery + "/");
  for (const char* sub : {kSmallImageFolder, kBigImageFolder}) {
    const std::string folder = lottery + "/" + sub;
    if (IsPlainFolder(folder)) RemovePartialDownloadsIn(folder + "/");
  }
}
