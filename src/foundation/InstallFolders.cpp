/*
 * Derives every folder from the executable's module path by splitting off the file name. The
 * lottery folders are created on demand, one level at a time. RemoveLeftBesideFiles walks the
 * picture folders and the executable's folder for leftover "*.part" files and deletes those whose
 * target matches, then passes tongji.ini to RemoveLeftRewrites.
 */
#include "foundation/InstallFolders.h"

#include <climits>
#include <functional>
#include <optional>

#include "foundation/TongjiStore.h"
#include "win32/FileReplace.h"
#include "win32/FileRewrite.h"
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
constexpr char kDumpNameEnd[] = "Sky.dmp";

template <typename Char, typename GetName, typename Split>
std::basic_string<Char> ExeFolder(GetName getName, Split split) {
  std::basic_string<Char> path(kPathCapacity, Char(0));
  // When the module path cannot be read, the result is empty.
  if (getName(nullptr, path.data(), kPathCapacity) == 0) return {};
  std::basic_string<Char> drive(_MAX_DRIVE, Char(0));
  std::basic_string<Char> dir(kPathCapacity, Char(0));
  // Only the drive and directory are asked for; a nonzero result is failure and also gives an
  // empty result.
  if (split(path.c_str(), drive.data(), drive.size(), dir.data(), dir.size(), nullptr, 0, nullptr,
            0) != 0) {
    return {};
  }
  // c_str drops the zero padding, and the directory keeps its trailing separator, so the result
  // ends with '/'.
  return std::basic_string<Char>(drive.c_str()) + dir.c_str();
}

std::string EnsureFolder(const std::string& path) {
  if (!PathFileExistsA(path.c_str())) CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

std::string LotterySubfolder(const char* name) {
  // For example, GetLotteryFolder gives ".../resource/lottery/", so this gives
  // ".../resource/lottery/tradelark_small/".
  return EnsureFolder(GetLotteryFolder() + name) + "/";
}

bool IsPlainFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // Rejecting reparse points keeps the cleaning from following a link into some other folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Deletes the plain files of the folder (ending with '/') that are beside files of a target
// that ofTarget accepts.
void RemoveBesideFilesIn(const std::string& folder,
                         const std::function<bool(const std::string& target)>& ofTarget) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*.part").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD attributes = found.dwFileAttributes;
    // Names outside the beside-file naming give no target and are left alone.
    const std::optional<std::string> target = BesideFileTarget(found.cFileName);
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 && target &&
        ofTarget(*target)) {
      DeleteFileA((folder + found.cFileName).c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

void RemovePartialDownloads(const std::string& exe) {
  const std::string resource = exe + kResourceFolder;
  const std::string lottery = resource + kLotteryFolder;
  // These are only checks: unlike GetLotteryFolder, cleaning never creates a folder.
  if (!IsPlainFolder(resource) || !IsPlainFolder(lottery)) return;
  const auto anyPicture = [](const std::string&) { return true; };
  // In the picture folders every beside file goes, whatever its target.
  RemoveBesideFilesIn(lottery + "/", anyPicture);
  for (const char* sub : {kSmallImageFolder, kBigImageFolder}) {
    const std::string folder = lottery + "/" + sub;
    if (IsPlainFolder(folder)) RemoveBesideFilesIn(folder + "/", anyPicture);
  }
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

void RemoveLeftBesideFiles() {
  const std::string exe = GetExeFolderA();
  // With no executable path nothing is cleaned, so no walk runs against a relative "resource"
  // path.
  if (exe.empty()) return;
  RemovePartialDownloads(exe);
  RemoveBesideFilesIn(exe,
                      [](const std::string& target) { return target.ends_with(kDumpNameEnd); });
  RemoveLeftRewrites(GetTongjiIniPath());
}
