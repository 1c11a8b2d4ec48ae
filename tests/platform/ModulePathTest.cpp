/*
 * Tests GetModuleFileNameA and GetModuleFileNameW against /proc/self/exe, including truncation, a
 * UTF-8 override and its reset. Also tests _splitpath_s and _wsplitpath_s on POSIX paths, covering
 * the empty drive, tight buffers and a null path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "win32/LastError.h"
#include "win32/ModulePath.h"

TEST(ModulePathTest, ReportsTheRunningExecutableAndTruncatesToTheBuffer) {
  char real[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", real, sizeof real);
  ASSERT_GT(n, 0);
  const std::string expected(real, n);

  char buffer[PATH_MAX];
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, PATH_MAX), expected.size());
  EXPECT_EQ(buffer, expected);
  char16_t wide[PATH_MAX];
  EXPECT_EQ(GetModuleFileNameW(nullptr, wide, PATH_MAX), expected.size());

  char small[5];
  // A five-byte buffer takes four characters and a NUL; the return is the buffer size, and the
  // last error reports the shortfall.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), expected.substr(0, 4));

  OverrideModuleFileName("/opt/\xE4\xB8\xAD/TradeLark");
  // The override is UTF-8. Its three-byte character becomes one UTF-16 unit, so 5 + 1 + 10 units
  // gives 16.
  EXPECT_EQ(GetModuleFileNameW(nullptr, wide, PATH_MAX), 16u);
  EXPECT_EQ(std::u16string(wide), u"/opt/\u4E2D/TradeLark");
  // An empty override goes back to the real path.
  OverrideModuleFileName("");
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, PATH_MAX), expected.size());
}

TEST(ModulePathTest, SplitsPathsLikeTheRuntime) {
  struct Case {
    const char* path;
    const char* dir;
    const char* fname;
    const char* ext;
  } cases[] = {
      {"/opt/app/TradeLark", "/opt/app/", "TradeLark", ""},
      {"/opt/app.d/kiki.log", "/opt/app.d/", "kiki", ".log"},
      {"name.tar.gz", "", "name.tar", ".gz"},
      {"/folder/", "/folder/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    ASSERT_EQ(_splitpath_s(c.path, drive, sizeof drive, dir, sizeof dir, fname, sizeof fname, ext,
                           sizeof ext),
              0);
    EXPECT_STREQ(drive, "") << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char16_t wdir[_MAX_DIR];
  // Null buffers with size 0 leave those parts unrequested.
  ASSERT_EQ(_wsplitpath_s(u"/a/b.c", nullptr, 0, wdir, _MAX_DIR, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(std::u16string(wdir), u"/a/");

  char tiny[3];
  char fname[_MAX_FNAME];
  // A directory of five characters does not fit in three bytes: the call returns ERANGE and the
  // outputs are left empty.
  EXPECT_EQ(_splitpath_s("/long/x", nullptr, 0, tiny, sizeof tiny, fname, sizeof fname, nullptr, 0),
            ERANGE);
  EXPECT_STREQ(tiny, "");
  EXPECT_STREQ(fname, "");
  EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);
}
