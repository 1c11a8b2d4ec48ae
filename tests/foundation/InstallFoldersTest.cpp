#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/InstallFolders.h"
#include "support/TempExeFolder.h"

TEST(InstallFoldersTest, FoldersLieBelowTheExecutableAndAreMadeWhenMissing) {
  TempExeFolder exe;
  EXPECT_EQ(GetExeFolderA(), exe.path());
  EXPECT_EQ(GetExeFolderW(), std::u16string(exe.path().begin(), exe.path().end()));

  EXPECT_EQ(GetSmallImageFolder(), exe.path() + "resource/lottery/tradelark_small/");
  EXPECT_EQ(GetBigImageFolder(), exe.path() + "resource/lottery/tradelark_big/");
  EXPECT_TRUE(std::filesystem::is_directory(exe.path() + "resource/lottery/tradelark_small"));
  EXPECT_TRUE(std::filesystem::is_directory(exe.path() + "resource/lottery/tradelark_big"));

  std::filesystem::remove_all(exe.path() + "resource/lottery");
  EXPECT_EQ(GetLotteryFolder(), exe.path() + "resource/lottery/");
  EXPECT_TRUE(std::filesystem::is_directory(exe.path() + "resource/lottery"));
}

TEST(InstallFoldersTest, AFolderThatCannotBeMadeStillGivesItsPath) {
  TempExeFolder exe;
  exe.Write("resource", "a file in the way");
  EXPECT_EQ(GetSmallImageFolder(), exe.path() + "resource/lottery/tradelark_small/");
  EXPECT_FALSE(std::filesystem::is_directory(exe.path() + "resource"));
}

TEST(InstallFoldersTest, TellsPartialDownloadNamesExactly) {
  const struct {
    const char* name;
    bool partial;
  } cases[] = {
      {"3.png.0123456789abcdef.part", true},
      {"icon_7.png.7fffffff00000000.part", true},
      {"x.0123456789abcdef.part", true},
      {".0123456789abcdef.part", false},        // no target name before it
      {"3.png.0123456789ABCDEF.part", false},   // upper-case digits
      {"3.png.0123456789abcde.part", false},    // 15 digits
      {"3.png.0123456789abcdefa.part", false},  // 17 digits
      {"3.png-0123456789abcdef.part", false},   // no dot before the digits
      {"3.png.0123456789abcdef.part.bak", false},
      {"3.png.0123456789abcdef.PART", false},
      {"3.png.0123456789abcdeg.part", false},
      {"notes.part", false},
      {"3.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPartialDownloadName(c.name), c.partial) << c.name;
}

// What a download killed mid-write leaves goes; every other entry stays, and nothing is deleted
// through a link, neither a link's target nor a folder reached through one.
TEST(InstallFoldersTest, RemovesPartialDownloadsOfThePictureFoldersOnly) {
  namespace fs = std::filesystem;
  TempExeFolder outside;
  const std::string elsewhere = outside.path();
  TempExeFolder install;  // made last, so the executable's folder
  RemovePartialDownloads();
  EXPECT_FALSE(fs::exists(install.path() + "resource")) << "no folder is made";

  const std::string lottery = install.path() + "resource/lottery/";
  fs::create_directories(lottery + "tradelark_small");
  const std::string leftover = ".0123456789abcdef.part";
  const std::vector<std::string> gone = {lottery + "3.png" + leftover,
                                         lottery + "tradelark_small/12.png" + leftover};
  const std::vector<std::string> kept = {
      lottery + "3.png",
      lottery + "3.png.0123456789ABCDEF.part",
      lottery + "tradelark_small/12.png",
      install.path() + "other.png" + leftover,  // not a picture folder
      elsewhere + "target.png" + leftover,
      elsewhere + "big/code.png" + leftover,
  };
  fs::create_directories(elsewhere + "big");
  for (const auto& path : gone) std::ofstream(path) << "partial";
  for (const auto& path : kept) std::ofstream(path) << "keep";
  fs::create_directory(lottery + "folder" + leftover);
  fs::create_symlink(elsewhere + "target.png" + leftover, lottery + "link.png" + leftover);
  fs::create_directory_symlink(elsewhere + "big", lottery + "tradelark_big");

  RemovePartialDownloads();
  for (const auto& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(lottery + "folder" + leftover));
  EXPECT_TRUE(fs::is_symlink(lottery + "link.png" + leftover));

  // A resource folder that is a link is not entered at all.
  fs::remove_all(install.path() + "resource");
  fs::create_directories(elsewhere + "resource/lottery");
  std::ofstream(elsewhere + "resource/lottery/1.png" + leftover) << "partial";
  fs::create_directory_symlink(elsewhere + "resource", install.path() + "resource");
  RemovePartialDownloads();
  EXPECT_TRUE(fs::exists(elsewhere + "resource/lottery/1.png" + leftover));
}
