#include "foundation/InstallFolders.h"

#include <climits>

#include "win32/Files.h"
#include "win32/ModulePath.h"

namespace {

// Linux paths may be far longer than the system's 260 characters.
constexpr DWORD kPathCapacity = PATH_MAX;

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

}  // namespace

std::u16string GetExeFolderW() { return ExeFolder<char16_t>(GetModuleFileNameW, _wsplitpath_s); }

std::string GetExeFolderA() { return ExeFolder<char>(GetModuleFileNameA, _splitpath_s); }

std::string GetLotteryFolder() {
  const std::string resource = EnsureFolder(GetExeFolderA() + "resource");
  return EnsureFolder(resource + "/lottery") + "/";
}

std::string GetSmallImageFolder() { return LotterySubfolder("tradelark_small"); }

std::string GetBigImageFolder() { return LotterySubfolder("tradelark_big"); }
