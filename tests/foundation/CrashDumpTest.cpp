#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "foundation/CrashDump.h"
#include "foundation/FileVersion.h"
#include "support/MinidumpReader.h"
#include "support/RawHttpServer.h"
#include "support/TempExeFolder.h"
#include "win32/LocalTime.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLogLine[] = "[上传崩溃日志结果：";
// The second every dump of a test is written in (2026-06-15, about noon).
constexpr std::time_t kDumpTime = 1781524800;

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string ContentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The dump's name for a second, as the writer makes it.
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

TEST(CrashDumpName, PadsEveryFieldAndCarriesTheVersion) {
  SYSTEMTIME firstSecond{2026, 1, 0, 5, 9, 7, 0, 0};
  EXPECT_EQ(CrashDumpFileName(firstSecond, u"1.0.0.1"), u"Skyfern-20260105-090700-V1.0.0.1Sky.dmp");
  SYSTEMTIME late{2026, 12, 0, 31, 23, 59, 59, 999};
  EXPECT_EQ(CrashDumpFileName(late, u""), u"Skyfern-20261231-235959-VSky.dmp");
}

// The executable's folder is a temporary one; the current directory is another, the host's, as
// when a host starts the program from its own working directory (kiki.log goes there). The upload
// goes to a loopback server.
class CrashDumpTest : public testing::Test {
 protected:
  void SetUp() override {
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ASSERT_EQ(symlink(self, exe.File("TradeLark").c_str()), 0);
    std::string pattern = (fs::temp_directory_path() / "tradelark-host-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    hostFolder = pattern;
    previous = fs::current_path();
    fs::current_path(hostFolder);
    // A dump is named by the second it is written in.
    localtime_testing::Pin(kDumpTime);
  }
  void TearDown() override {
    localtime_testing::Pin(std::nullopt);
    fs::current_path(previous);
    fs::remove_all(hostFolder);
  }

  std::string Log() const {
    std::ifstream in(hostFolder / "kiki.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::vector<std::string> HostFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(hostFolder))
      names.push_back(entry.path().filename().string());
    return names;
  }

  void PointUploadsAt(const std::string& url) {
    exe.Write("settings.ini", "[Settings]\nCrashUploadUrl=" + url + "\n");
  }

  std::vector<std::string> Dumps() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(exe.path())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 7 && name.ends_with("Sky.dmp")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static int ClosedPort() { return RawHttpServer("").Port(); }

  // Makes something under the name the dump takes.
  void UnderTheDumpsName(void (*make)(const fs::path& name)) const {
    make(exe.File(DumpNameAt(kDumpTime)));
  }
  // What a dump written beside its name left there.
  std::vector<std::string> LeftBeside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(exe.path()))
      if (entry.path().filename().string().ends_with(".part"))
        names.push_back(entry.path().filename().string());
    return names;
  }

  TempExeFolder exe;
  fs::path hostFolder;
  fs::path previous;
};

TEST_F(CrashDumpTest, WritesADumpUploadsItAsKindFourAndDeletesIt) {
  RawHttpServer server(RawHttpServer::Response(200, "ok"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  ucontext_t context;
  getcontext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = 11;
  EXCEPTION_POINTERS pointers{&record, &context};

  EXPECT_EQ(WriteCrashDump(&pointers), 1);
  const auto requests = server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  const std::string& raw = requests[0];
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /download%2FDmpUpload.php HTTP/1.1");
  EXPECT_NE(raw.find("name=\"filetype\"\r\n\r\nTradelark\r\n"), std::string::npos);
  const auto fileName = raw.find("filename=\"Skyfern-");
  ASSERT_NE(fileName, std::string::npos);
  EXPECT_EQ(raw.compare(raw.find('"', fileName + 10) - 16, 16, "-V2.3.4.5Sky.dmp"), 0);
  EXPECT_NE(raw.find("application/octet-stream\r\n\r\nMDMP"), std::string::npos);
  EXPECT_TRUE(Dumps().empty());
  EXPECT_NE(Log().find(std::string(kLogLine) + "1]"), std::string::npos);
  EXPECT_EQ(HostFiles(), std::vector<std::string>{"kiki.log"})
      << "nothing but the log lands in the current directory";
}

TEST_F(CrashDumpTest, KeepsTheDumpsWhenTheServerIsDownAndLogsNothing) {
  PointUploadsAt("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/download/DmpUpload.php");
  exe.Write("Skyfern-20260101-000000-V1Sky.dmp", "old one");
  exe.Write("Skyfern-20260102-000000-V1Sky.dmp", "old two");
  EXPECT_EQ(WriteCrashDump(nullptr), 1);
  const auto dumps = Dumps();
  ASSERT_EQ(dumps.size(), 3u);
  MinidumpReader fresh;
  EXPECT_TRUE(fresh.Parse(exe.Read(dumps[2])));
  EXPECT_FALSE(fresh.exception.has_value());
  EXPECT_EQ(Log().find(kLogLine), std::string::npos);
}

// A server that takes the connection and never answers spends the one budget of every upload on
// the first: the others are not tried, and every dump stays for the next crash.
TEST_F(CrashDumpTest, ASilentServerSpendsOneBudgetForAllUploads) {
  RawHttpServer silent("");
  PointUploadsAt(silent.Url("/download/DmpUpload.php"));
  for (int day = 1; day <= 5; ++day)
    exe.Write("Skyfern-2026010" + std::to_string(day) + "-000000-V1Sky.dmp", "old");
  UploadCrashDumps(Wide(exe.path()), 500);
  EXPECT_EQ(silent.WaitForConnections(1), 1u);
  EXPECT_EQ(Dumps().size(), 5u);
  EXPECT_EQ(Log().find(kLogLine), std::string::npos);
}

TEST_F(CrashDumpTest, UploadsOnlyVisibleDumps) {
  RawHttpServer server(RawHttpServer::Response(404, "whatever"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  exe.Write("Skyfern-20260105-090700-V1.0.0.1Sky.dmp", "dump");
  exe.Write(".hiddenSky.dmp", "hidden");
  exe.Write("notes.txt", "other");
  UploadCrashDumps(Wide(exe.path()));
  EXPECT_EQ(server.WaitForRequests(1).size(), 1u);
  EXPECT_EQ(server.Connections(), 1u);
  EXPECT_EQ(Dumps(), std::vector<std::string>{".hiddenSky.dmp"});
  EXPECT_TRUE(fs::exists(exe.File("notes.txt")));
}

// Sets or clears a file's immutable flag, which keeps even root from deleting it; false where the
// file system has no such flag or the process may not set it.
bool SetImmutable(const fs::path& file, bool immutable) {
  const int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Runs step in a child with a mount namespace of its own, where the folder is bound read-only
// onto itself; false when the child could not make that namespace.
bool RunWithReadOnlyFolder(const fs::path& folder, void (*step)(const fs::path&)) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const char* path = folder.c_str();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount(path, path, nullptr, MS_BIND, nullptr) ||
        mount(nullptr, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr))
      _exit(3);
    step(folder);
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void UploadFrom(const fs::path& folder) { UploadCrashDumps(Wide(folder.string() + "/")); }

// A user cannot delete from a read-only folder; root can, but not an immutable file, nor from a
// folder on a read-only mount.
TEST_F(CrashDumpTest, ADumpThatCannotBeDeletedIsLoggedWithZeroAndKept) {
  RawHttpServer server(RawHttpServer::Response(200, ""));
  const fs::path locked = fs::path(exe.path()) / "locked";
  const fs::path dump = locked / "Skyfern-20260105-090700-VSky.dmp";
  fs::create_directory(locked);
  std::ofstream(dump) << "dump";
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  if (geteuid() != 0) {
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    UploadFrom(locked);
    fs::permissions(locked, fs::perms::owner_all);
  } else if (SetImmutable(dump, true)) {
    UploadFrom(locked);
    ASSERT_TRUE(SetImmutable(dump, false));
  } else if (!RunWithReadOnlyFolder(locked, &UploadFrom)) {
    GTEST_SKIP() << "as root, with neither an immutable flag on " << fs::temp_directory_path()
                 << " nor a mount namespace of its own to make the folder read-only";
  }
  EXPECT_EQ(server.WaitForRequests(1).size(), 1u);
  EXPECT_TRUE(fs::exists(dump));
  EXPECT_NE(Log().find(std::string(kLogLine) + "0]"), std::string::npos) << Log();
}

// A crash dump is written beside its name and put in place whole: a link planted under the name
// it will take is replaced, the file it points to keeps its bytes and the dump is what goes out.
TEST_F(CrashDumpTest, ALinkUnderTheDumpsNameIsReplacedAndItsTargetKeepsItsBytes) {
  RawHttpServer server(RawHttpServer::Response(200, "ok"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  const fs::path secret = fs::path(exe.path()) / "private.txt";
  std::ofstream(secret, std::ios::binary) << "private bytes";
  UnderTheDumpsName(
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
TEST_F(CrashDumpTest, ADumpThatCannotTakeItsNameIsNotReportedWritten) {
  RawHttpServer server(RawHttpServer::Response(200, "ok"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  exe.Write("Skyfern-20260101-000000-V1Sky.dmp", "older");
  UnderTheDumpsName([](const fs::path& name) {
    fs::create_directory(name);
    std::ofstream(name / "kept") << "kept";
  });

  EXPECT_EQ(CrashDumpFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(WriteCrashDump(nullptr), -1);
  EXPECT_TRUE(LeftBeside().empty());
  EXPECT_EQ(server.Connections(), 0u);
  EXPECT_EQ(exe.Read("Skyfern-20260101-000000-V1Sky.dmp"), "older");
  UnderTheDumpsName([](const fs::path& name) { EXPECT_EQ(ContentOf(name / "kept"), "kept"); });
  const std::string log = Log();
  const std::regex line("crash dump " + exe.path() +
                        "Skyfern-[0-9]{8}-[0-9]{6}-V[0-9.]*Sky\\.dmp not written: it could not "
                        "take its name\r\n");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()), 2)
      << log;
}

TEST_F(CrashDumpTest, NoDumpWhereTheExecutablesFolderTakesNoFile) {
  fs::remove_all(exe.path());
  EXPECT_EQ(WriteCrashDump(nullptr), -1);
  EXPECT_EQ(CrashDumpFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(HostFiles(), std::vector<std::string>{"kiki.log"})
      << "no dump in the current directory";
  EXPECT_NE(Log().find("Sky.dmp not written: no file could be made beside its name\r\n"),
            std::string::npos)
      << Log();
}

TEST_F(CrashDumpTest, UnderADebuggerTheFilterStepsAsideAndWritesNothing) {
  PointUploadsAt("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/download/DmpUpload.php");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    _exit(CrashDumpFilter(nullptr) == EXCEPTION_CONTINUE_SEARCH ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Dumps().empty());
}

}  // namespace
