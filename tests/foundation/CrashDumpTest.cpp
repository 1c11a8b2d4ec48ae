#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/CrashDump.h"
#include "support/MinidumpReader.h"
#include "support/RawHttpServer.h"
#include "support/TempExeFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLogLine[] = "[上传崩溃日志结果：";

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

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
  }
  void TearDown() override {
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

// A file that cannot be deleted, by root too: its folder read-only by its mode, and the file
// itself immutable where the process may make it so (root may delete from any folder).
class Undeletable {
 public:
  explicit Undeletable(const fs::path& file) : m_file(file), m_folder(file.parent_path()) {
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() == 0) m_immutable = SetImmutable(true);
  }
  ~Undeletable() {
    if (m_immutable) SetImmutable(false);
    fs::permissions(m_folder, fs::perms::owner_all);
  }
  // Whether the file is now out of the process's reach.
  bool Holds() const { return geteuid() != 0 || m_immutable; }

 private:
  bool SetImmutable(bool immutable) const {
    const int descriptor = open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool set = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = set && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    close(descriptor);
    return set;
  }

  fs::path m_file;
  fs::path m_folder;
  bool m_immutable = false;
};

TEST_F(CrashDumpTest, ADumpThatCannotBeDeletedIsLoggedWithZeroAndKept) {
  RawHttpServer server(RawHttpServer::Response(200, ""));
  const fs::path locked = fs::path(exe.path()) / "locked";
  fs::create_directory(locked);
  const fs::path dump = locked / "Skyfern-20260105-090700-VSky.dmp";
  std::ofstream(dump) << "dump";
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  {
    Undeletable undeletable(dump);
    ASSERT_TRUE(undeletable.Holds()) << "the dump could not be made immutable";
    UploadCrashDumps(Wide(locked.string() + "/"));
  }
  EXPECT_EQ(server.WaitForRequests(1).size(), 1u);
  EXPECT_TRUE(fs::exists(dump));
  EXPECT_NE(Log().find(std::string(kLogLine) + "0]"), std::string::npos);
}

TEST_F(CrashDumpTest, NoDumpWhereTheExecutablesFolderTakesNoFile) {
  fs::remove_all(exe.path());
  EXPECT_EQ(WriteCrashDump(nullptr), -1);
  EXPECT_EQ(CrashDumpFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_TRUE(HostFiles().empty()) << "nor in the current directory";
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
