// A crash dump is written beside its name and put in place whole: a link planted under the name
// it will take is replaced, the file it points to keeps its bytes and the dump is what goes out;
// a name it cannot take
// leaves no dump, and the crash filter does not report one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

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

// The executable's folder is a temporary one and also the current directory, where kiki.log goes;
// the uploads go to a loopback server.
class CrashDumpPlacement : public testing::Test {
 protected:
  void SetUp() override {
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ASSERT_EQ(symlink(self, exe.File("TradeLark").c_str()), 0);
    exe.Write("settings.ini",
              "[Settings]\nCrashUploadUrl=" + server.Url("/download/DmpUpload.php") + "\n");
    previous = fs::current_path();
    fs::current_path(exe.path());
  }
  void TearDown() override { fs::current_path(previous); }

  // Makes something under every name the dump may take while the test runs.
  void UnderEveryDumpName(void (*make)(const fs::path& name)) const {
    const std::time_t now = std::time(nullptr);
    for (std::time_t at = now; at < now + 5; ++at) make(exe.File(DumpNameAt(at)));
  }
  std::vector<std::string> LeftBeside() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(exe.path()))
      if (entry.path().filename().string().ends_with(".part"))
        names.push_back(entry.path().filename().string());
    return names;
  }

  TempExeFolder exe;
  RawHttpServer server{RawHttpServer::Response(200, "ok")};
  fs::path previous;
};

TEST_F(CrashDumpPlacement, ALinkUnderTheDumpsNameIsReplacedAndItsTargetKeepsItsBytes) {
  const fs::path secret = fs::path(exe.path()) / "private.txt";
  std::ofstream(secret, std::ios::binary) << "private bytes";
  UnderEveryDumpName(
      [](const fs::path& name) { fs::create_symlink(name.parent_path() / "private.txt", name); });

  ASSERT_EQ(WriteCrashDump(nullptr), 1);
  EXPECT_EQ(ContentOf(secret), "private bytes");
  EXPECT_TRUE(LeftBeside().empty());
  const std::vector<std::string> requests = server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("application/octet-stream\r\n\r\nMDMP"), std::string::npos);
  EXPECT_EQ(requests[0].find("private bytes"), std::string::npos);
  for (const fs::directory_entry& entry : fs::directory_iterator(exe.path())) {
    if (!entry.path().filename().string().ends_with("Sky.dmp")) continue;
    EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << "the sent dump is deleted";
  }
}

// A folder that holds something, under the dump's name: the dump cannot take it, so no dump
// exists, and the filter says so: it leaves the crash to the system, uploads nothing (not the
// older dump either) and logs why.
TEST_F(CrashDumpPlacement, ADumpThatCannotTakeItsNameIsNotReportedWritten) {
  exe.Write("Skyfern-20260101-000000-V1Sky.dmp", "older");
  UnderEveryDumpName([](const fs::path& name) {
    fs::create_directory(name);
    std::ofstream(name / "kept") << "kept";
  });

  EXPECT_EQ(CrashDumpFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(WriteCrashDump(nullptr), -1);
  EXPECT_TRUE(LeftBeside().empty());
  EXPECT_EQ(server.Connections(), 0u);
  EXPECT_EQ(exe.Read("Skyfern-20260101-000000-V1Sky.dmp"), "older");
  UnderEveryDumpName([](const fs::path& name) { EXPECT_EQ(ContentOf(name / "kept"), "kept"); });
  const std::string log = exe.Read("kiki.log");
  const std::regex line("crash dump " + exe.path() +
                        "Skyfern-[0-9]{8}-[0-9]{6}-V[0-9.]*Sky\\.dmp not written: it could not "
                        "take its name\r\n");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()), 2)
      << log;
}

}  // namespace
