// Files replaced whole: each file put in place under a path is counted there, and a file that
// cannot be put in place leaves nothing beside the target.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "win32/FileReplace.h"

namespace {

namespace fs = std::filesystem;

class FileReplaceTest : public testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("tradelark-replace-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(FileReplaceTest, EveryFilePutInPlaceIsCountedUnderItsPath) {
  const std::string path = (folder / "head.jpg").string();
  const std::uint64_t before = TimesPutInPlace(path);
  ASSERT_TRUE(ReplaceFileWhole(path, "one"));
  const std::uint64_t once = TimesPutInPlace(path);
  EXPECT_NE(once, before);
  const std::optional<std::string> beside = WriteBesideFile(path, "two");
  ASSERT_TRUE(beside);
  EXPECT_EQ(TimesPutInPlace(path), once) << "written beside, not yet in place";
  ASSERT_TRUE(PutInPlace(*beside, path));
  EXPECT_NE(TimesPutInPlace(path), once);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
}

TEST_F(FileReplaceTest, AFileThatCannotTakeItsPlaceLeavesNothingAndIsNotCounted) {
  // A folder in the target's place cannot be renamed over.
  const fs::path target = folder / "code.png";
  fs::create_directories(target / "inside");
  const std::uint64_t before = TimesPutInPlace(target.string());
  EXPECT_FALSE(ReplaceFileWhole(target.string(), "bytes"));
  EXPECT_EQ(TimesPutInPlace(target.string()), before);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path(), target) << "left beside it";
  EXPECT_FALSE(ReplaceFileWhole((folder / "none" / "code.png").string(), "bytes"));
}

// The one naming of the files put in place, which the start's clean-up goes by: nothing else
// may read as one.
TEST_F(FileReplaceTest, TellsTheTargetOfABesideFileExactly) {
  const struct {
    const char* name;
    const char* target;  // nullptr: no beside file
  } cases[] = {
      {"3.png.0123456789abcdef.part", "3.png"},
      {"tongji.ini.7fffffff00000000.part", "tongji.ini"},
      {"x.0123456789abcdef.part", "x"},
      {".0123456789abcdef.part", nullptr},        // no target name before it
      {"3.png.0123456789ABCDEF.part", nullptr},   // upper-case digits
      {"3.png.0123456789abcde.part", nullptr},    // 15 digits
      {"3.png.0123456789abcdefa.part", nullptr},  // 17 digits
      {"3.png-0123456789abcdef.part", nullptr},   // no dot before the digits
      {"3.png.0123456789abcdef.part.bak", nullptr},
      {"3.png.0123456789abcdef.PART", nullptr},
      {"3.png.0123456789abcdeg.part", nullptr},
      {"tongji.ini.LIGSEO", nullptr},
      {"notes.part", nullptr},
      {"3.png", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> target = BesideFileTarget(c.name);
    EXPECT_EQ(target.value_or("(none)"), c.target ? c.target : "(none)") << c.name;
  }
  std::string beside;
  const int fd = CreatePrivateBesideFile((folder / "named.ini").string(), beside);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(BesideFileTarget(fs::path(beside).filename().string()), "named.ini") << beside;
  EXPECT_EQ(fs::status(beside).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
