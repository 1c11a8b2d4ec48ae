// The detail's code.png is replaced whole: a link in its place is replaced, never written
// through, and a write that cannot finish leaves the code before it as it was.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pages/CGoodsPage.h"

namespace qr_file_test {
namespace {

namespace fs = std::filesystem;

std::string BytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only the file itself is in the folder: nothing was left beside it.
void ExpectOnlyFile(const fs::path& folder, const fs::path& file) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path(), file) << "left beside it";
}

class QrCodeFileTest : public testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("tradelark-qrfile-" + std::to_string(getpid()));
  fs::path big = root / "tradelark_big";
  fs::path code = big / "code.png";
  fs::path elsewhere = root / "elsewhere";
  void SetUp() override {
    fs::create_directories(big);
    fs::create_directories(elsewhere);
  }
  void TearDown() override { fs::remove_all(root); }
};

TEST_F(QrCodeFileTest, ACodeWrittenOverALinkReplacesTheLinkAndLeavesItsTargetUntouched) {
  const struct {
    const char* what;
    bool targetExists;
  } links[] = {{"a link to a private file", true}, {"a link to no file yet", false}};
  for (const auto& link : links) {
    SCOPED_TRACE(link.what);
    const fs::path target = elsewhere / "private.txt";
    if (link.targetExists) std::ofstream(target, std::ios::binary) << "private bytes";
    fs::create_symlink(target, code);

    ASSERT_TRUE(CGoodsPage::SaveQrCodeBmp("https://shop.example/?pid=1", code.string()));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(code)));
    EXPECT_EQ(BytesOf(code).substr(0, 2), "BM");
    if (link.targetExists)
      EXPECT_EQ(BytesOf(target), "private bytes");
    else
      EXPECT_FALSE(fs::exists(target));
    ExpectOnlyFile(big, code);
    fs::remove(code);
    fs::remove(target);
  }
}

// A file size limit stands for a full disk: the write fails part-way.
TEST_F(QrCodeFileTest, ACodeThatCannotBeWrittenWholeLeavesTheCodeBeforeIt) {
  ASSERT_TRUE(CGoodsPage::SaveQrCodeBmp("abc", code.string()));
  const std::string before = BytesOf(code);

  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{1000, limit.rlim_max};
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = CGoodsPage::SaveQrCodeBmp("https://shop.example/?pid=2", code.string());
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_EQ(BytesOf(code), before);
  ExpectOnlyFile(big, code);
}

}  // namespace
}  // namespace qr_file_test
