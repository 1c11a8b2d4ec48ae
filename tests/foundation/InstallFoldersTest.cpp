#include <gtest/gtest.h>

#include <filesystem>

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
