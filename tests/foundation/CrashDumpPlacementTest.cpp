// A crash dump is written beside its name and put in place whole: a link planted under the name
// it will take is replaced, and the file it points to keeps its bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/CrashDump.h"
#include "foundation/FileVersion.h"
#include "support/RawHttpServer.h"
#include "support/TempExeFolder.h"

namespace {

namespace fs = std::filesystem;

std::string ContentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The dump's name for a second from now, as the writer makes it.
std::string DumpNameAt(std::time_t at) {
  std::tm local{};
  localtime_r(&at, &local);
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(local.tm_year + 1900);
  time.wMonth = static_cast<WORD>(local.tm_mon + 1);
  time.wDay = static_cast<WORD>(local.tm_mday);
  time.wHour = static_cast<WORD>(local.tm_hour);
  time.wMinute = static_cast<WORD>(local.tm_min);
  time.wSecond = static_cast<WORD>(local.tm_sec);
  const std::u16string name = CrashDumpFileName(time, GetFileVersionW(u"TradeLark"));
  return std::string(name.begin(), name.end());
}

TEST(CrashDumpPlacement, ALinkUnderTheDumpsNameIsReplacedAndItsTargetKeepsItsBytes) {
  TempExeFolder exe;
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  ASSERT_EQ(symlink(self, exe.File("TradeLark").c_str()), 0);
  exe.Write("settings.ini", "[Settings]\nCrashUploadUrl=http://127.0.0.1:" +
                                std::to_string(RawHttpServer("").Port()) +
                                "/download/DmpUpload.php\n");
  const fs::path secret = fs::path(exe.path()) / "private.txt";
  std::ofstream(secret, std::ios::binary) << "private bytes";
  // Under every name the dump may take while the test runs.
  const std::time_t now = std::time(nullptr);
  for (std::time_t at = now; at < now + 5; ++at)
    fs::create_symlink(secret, exe.File(DumpNameAt(at)));

  ASSERT_EQ(WriteCrashDump(nullptr), 1);
  EXPECT_EQ(ContentOf(secret), "private bytes");
  int dumps = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(exe.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.ends_with(".part")) << name;
    if (!name.ends_with("Sky.dmp") || fs::is_symlink(entry.symlink_status())) continue;
    ++dumps;
    EXPECT_EQ(ContentOf(entry.path()).substr(0, 4), "MDMP");
  }
  EXPECT_EQ(dumps, 1);
}

}  // namespace
