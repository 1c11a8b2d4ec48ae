/*
 * Checks the folders derived from the executable's folder: each getter returns its path with a
 * trailing slash and makes the folder when it is missing, yet still returns the path when a file
 * blocks it. It also checks RemoveLeftBesideFiles, which deletes only the .part files a killed
 * write leaves beside the program's own files and follows no link.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/InstallFolders.h"
#include "support/TempExeFolder.h"

TEST(InstallFoldersTest, FoldersLieBelowTheExecutableAndAreMadeWhenMissing) {
  TempExeFolder exe;
  // exe.path() ends with a slash, as every concatenation below assumes, and the wide form is the
  // same bytes widened.
  EXPECT_EQ(GetExeFolderA(), exe.path());
  EXPECT_EQ(GetExeFolderW(), std::u16string(exe.path().begin(), exe.path().end()));

  EXPECT_EQ(GetSmallImageFolder(), exe.path() + "resource/lottery/tradelark_small/");
  EXPECT_EQ(GetBigImageFolder(), exe.path() + "resource/lottery/tradelark_big/");
  EXPECT_TRUE(std::filesystem::is_directory(exe.path() + "resource/lottery/tradelark_small"));
  EXPECT_TRUE(std::filesystem::is_directory(exe.path() + "resource/lottery/tradelark_big"));

  // Deleting the lottery folder after the image getters made it shows GetLotteryFolder makes it
  // again on its own call.
  std::filesystem::remove_all(exe.path() + "resource/lottery");
  EXPECT_EQ(GetLotteryFolder(), exe.path() + "resource/lottery/");
  EXPECT_TRUE(std::filesystem::is_directory(exe.path() + "resource/lottery"));
}

TEST(InstallFoldersTest, AFolderThatCannotBeMadeStillGivesItsPath) {
  TempExeFolder exe;
  // A plain file named resource blocks every folder beneath it, so the making fails and only the
  // returned path is checked.
  exe.Write("resource", "a file in the way");
  EXPECT_EQ(GetSmallImageFolder(), exe.path() + "resource/lottery/tradelark_small/");
  EXPECT_FALSE(std::filesystem::is_directory(exe.path() + "resource"));
}

// What a write killed before its rename leaves goes: beside a download, tongji.ini or a crash
// dump. Every other entry stays, a user's copies of tongji.ini too, and nothing is deleted
// through a link, neither a link's target nor a folder reached through one.
TEST(InstallFoldersTest, RemovesWhatKilledWritesLeftBesideTheProgramsOwnFilesOnly) {
  namespace fs = std::filesystem;
  TempExeFolder outside;
  const std::string elsewhere = outside.path();
  TempExeFolder install;  // made last, so the executable's folder
  // Run on a folder with no resource directory, the sweep has nothing to do and makes nothing.
  RemoveLeftBesideFiles();
  EXPECT_FALSE(fs::exists(install.path() + "resource")) << "no folder is made";

  const std::string lottery = install.path() + "resource/lottery/";
  fs::create_directories(lottery + "tradelark_small");
  // A leftover suffix is a dot, sixteen lowercase hex digits and .part; the kept list shows that
  // uppercase hex or a further .bak after .part is not matched.
  const std::string leftover = ".0123456789abcdef.part";
  const std::vector<std::string> gone = {
      lottery + "3.png" + leftover,
      lottery + "tradelark_small/12.png" + leftover,
      install.path() + "tongji.ini" + leftover,
      install.path() + "tongji.ini.fedcba9876543210.part",
      install.path() + "Skyfern-20260105-120000-V1.0.0.1Sky.dmp" + leftover,
  };
  // The finished dump, tongji.ini and its user copies stay, and so do the leftovers in the outside
  // folder, reached here only through links.
  const std::vector<std::string> kept = {
      lottery + "3.png",
      lottery + "3.png.0123456789ABCDEF.part",
      lottery + "tradelark_small/12.png",
      install.path() + "tongji.ini",
      install.path() + "tongji.ini.bak",
      install.path() + "tongji.ini.LIGSEO",
      install.path() + "tongji.ini.0123456789abcdef.part.bak",
      install.path() + "other.png" + leftover,  // nothing the program puts in place
      install.path() + "Skyfern-20260105-120000-V1.0.0.1Sky.dmp",
      elsewhere + "target.png" + leftover,
      elsewhere + "big/code.png" + leftover,
  };
  fs::create_directories(elsewhere + "big");
  for (const auto& path : gone) std::ofstream(path) << "partial";
  for (const auto& path : kept) std::ofstream(path) << "keep";
  // A folder with a leftover name is kept, since only files are removed.
  fs::create_directory(lottery + "folder" + leftover);
  fs::create_symlink(elsewhere + "target.png" + leftover, lottery + "link.png" + leftover);
  const std::string tongjiLink = install.path() + "tongji.ini.00000000ffffffff.part";
  // Both links keep their leftover names and stay, and their outside target stays with them, as
  // the kept list checks.
  fs::create_symlink(elsewhere + "target.png" + leftover, tongjiLink);
  // tradelark_big is a link to an outside folder; big/code.png in the kept list shows the sweep
  // does not descend through it.
  fs::create_directory_symlink(elsewhere + "big", lottery + "tradelark_big");

  RemoveLeftBesideFiles();
  for (const auto& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(lottery + "folder" + leftover));
  EXPECT_TRUE(fs::is_symlink(lottery + "link.png" + leftover));
  EXPECT_TRUE(fs::is_symlink(tongjiLink));

  // A resource folder that is a link is not entered at all.
  fs::remove_all(install.path() + "resource");
  fs::create_directories(elsewhere + "resource/lottery");
  std::ofstream(elsewhere + "resource/lottery/1.png" + leftover) << "partial";
  fs::create_directory_symlink(elsewhere + "resource", install.path() + "resource");
  RemoveLeftBesideFiles();
  EXPECT_TRUE(fs::exists(elsewhere + "resource/lottery/1.png" + leftover));
}
