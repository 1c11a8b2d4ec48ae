/*
 * Checks that the version readers find a file by its bare name in the executable's folder, read a
 * named version string from a full path, and give an empty string for every name, key or path they
 * cannot use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "foundation/FileVersion.h"
#include "support/TempExeFolder.h"

TEST(FileVersionTest, ReadsTheVersionOfAFileBesideTheExecutable) {
  char self[PATH_MAX];
  // readlink writes no terminating zero, so the path is built from the n bytes it reports.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  ASSERT_GT(n, 0);
  const std::string selfPath(self, n);

  TempExeFolder exe;
  // The link under the temporary executable folder points at this test binary, whose version
  // resource the expectations below read as 2.3.4.5.
  ASSERT_EQ(symlink(selfPath.c_str(), exe.File("LinkHarbor").c_str()), 0);
  exe.Write("plain.txt", "no version here");

  EXPECT_EQ(GetFileVersionA("LinkHarbor"), "2.3.4.5");
  EXPECT_EQ(GetFileVersionW(u"LinkHarbor"), u"2.3.4.5");
  EXPECT_EQ(GetFileVersionStringA("ProductVersion", selfPath), "2.3.4.5");
  EXPECT_EQ(
      GetFileVersionStringW(u"OriginalFilename", std::u16string(selfPath.begin(), selfPath.end())),
      u"foundation_tests");

  EXPECT_EQ(GetFileVersionA("plain.txt"), "");
  EXPECT_EQ(GetFileVersionA("TradeLark"), "");             // no such file
  EXPECT_EQ(GetFileVersionA(exe.File("LinkHarbor")), "");  // a full path is no bare name
  EXPECT_EQ(GetFileVersionW(u""), u"");                    // the folder itself
  EXPECT_EQ(GetFileVersionStringA("", selfPath), "");
  EXPECT_EQ(GetFileVersionStringA("FileVersion", ""), "");
  EXPECT_EQ(GetFileVersionStringA("NoSuchKey", selfPath), "");
}
