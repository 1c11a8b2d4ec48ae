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

}  // namespace
