/*
 * Checks the version-information calls against this test's own executable, found through
 * /proc/self/exe, and against files that carry no version resource. Block asks for the size,
 * checks that the size call set its handle out-parameter to 0, and fetches the block into a buffer
 * of exactly that size.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempExeFolder.h"
#include "win32/LastError.h"
#include "win32/Version.h"

namespace {

std::string SelfPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 ? std::string(path, n) : std::string();
}

std::vector<char> Block(const std::string& path) {
  // 7 is a marker that the size call must overwrite with 0.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<char> block(size);
  if (size > 0) {
    EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
  }
  return block;
}

}  // namespace

TEST(VersionTest, ReadsTheTranslationAndStringsOfAnExecutable) {
  const std::vector<char> block = Block(SelfPath());
  ASSERT_FALSE(block.empty());

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  // The translation is one pair of 16-bit values, 4 bytes. The string paths below spell that pair
  // as eight hex digits.
  ASSERT_EQ(length, 4u);
  WORD pair[2];
  std::memcpy(pair, value, 4);
  EXPECT_EQ(pair[0], 0x0804);
  EXPECT_EQ(pair[1], 0x04b0);

  ASSERT_TRUE(
      VerQueryValueA(block.data(), "\\StringFileInfo\\080404b0\\FileVersion", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "2.3.4.5");
  EXPECT_EQ(length, 7u);
  ASSERT_TRUE(
      VerQueryValueW(block.data(), u"\\StringFileInfo\\080404B0\\fileversion", &value, &length));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"2.3.4.5");
  ASSERT_TRUE(
      VerQueryValueA(block.data(), "\\StringFileInfo\\080404b0\\InternalName", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "platform_tests");

  // A translation the block lacks and a name it lacks both fail.
  EXPECT_FALSE(
      VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
  EXPECT_FALSE(
      VerQueryValueA(block.data(), "\\StringFileInfo\\080404b0\\Comments", &value, &length));
  // One byte less than the reported size fails with ERROR_INSUFFICIENT_BUFFER.
  std::vector<char> small(block.size() - 1);
  EXPECT_FALSE(
      GetFileVersionInfoA(SelfPath().c_str(), 0, static_cast<DWORD>(small.size()), small.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(VersionTest, FilesWithoutAResourceOrNoElfAtAllHaveNone) {
  TempExeFolder dir;
  std::ifstream self(SelfPath(), std::ios::binary);
  std::ostringstream bytes;
  bytes << self.rdbuf();
  const std::string elf = bytes.str();

  dir.Write("text", "not an executable");
  dir.Write("empty", "");
  dir.Write("head", elf.substr(0, 64));
  dir.Write("half", elf.substr(0, elf.size() / 2));  // section headers sit at the end
  std::string badTable = elf;
  std::memset(badTable.data() + 0x28, 0xFF, 8);  // e_shoff far beyond the file
  dir.Write("badtable", badTable);
  // Every file that isn't whole, well-formed ELF, as well as a missing one, gives size 0.
  for (const char* name : {"text", "empty", "head", "half", "badtable", "missing"}) {
    EXPECT_EQ(GetFileVersionInfoSizeA(dir.File(name).c_str(), nullptr), 0u) << name;
  }
  // An executable without this resource, a folder and an empty path also give 0.
  EXPECT_EQ(GetFileVersionInfoSizeW(u"/bin/sh", nullptr), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeA(dir.path().c_str(), nullptr), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeA("", nullptr), 0u);
}
