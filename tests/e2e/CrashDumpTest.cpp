// The real program crashing: a SIGSEGV sent to its main thread runs the crash filter, which writes
// a minidump into the program's folder, uploads it to the crash server and deletes it; with the
// server down the dump stays; under a debugger nothing is written and the crash takes its default
// course.

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "harness/Fault.h"
#include "harness/Polling.h"
#include "support/MinidumpReader.h"
#include "support/RawHttpServer.h"
#include "support/XClient.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// True once the process has a handler for SIGSEGV, that is once start-up installed the filter.
bool CatchesSegv(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGSEGV - 1)) & 1;
  }
  return false;
}

class CrashTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_DISPLAY(x);
    folder = fs::temp_directory_path() / ("tradelark-crash-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::copy_file(fs::path(TRADELARK_BIN_DIR) / "TradeLark", folder / "TradeLark");
    host = x.CreateWindow(0, 0, 50, 50);
    XMapWindow(x.display, host);
    XSync(x.display, False);
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }

  void PointUploadsAt(const std::string& url) {
    std::ofstream(folder / "settings.ini") << "[Settings]\nCrashUploadUrl=" << url << "\n";
  }

  // Starts the program in its own folder (by default also its current directory) and waits until
  // it runs.
  std::unique_ptr<ChildProcess> Start(const fs::path& currentDirectory = {}) {
    char hwnd[32];
    std::snprintf(hwnd, sizeof hwnd, "-hwnd%lx", host);
    auto program = std::make_unique<ChildProcess>(
        std::vector<std::string>{(folder / "TradeLark").string(), hwnd},
        (currentDirectory.empty() ? folder : currentDirectory).string());
    EXPECT_TRUE(program->Started());
    // A crash that takes the default course must leave no core file behind.
    const rlimit noCore{0, 0};
    prlimit(program->Pid(), RLIMIT_CORE, &noCore, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return CatchesSegv(program->Pid()); }));
    // Started up: the pop-up tells its host that it is attached.
    XClientMessageEvent attached{};
    EXPECT_TRUE(x.NextClientMessage(&attached));
    return program;
  }

  static void Fault(pid_t pid) { EXPECT_TRUE(FaultWhileIdle(pid)); }

  // Faults the program and waits until it ends through the filter, with the signal's status.
  static void CrashAndWait(ChildProcess& program) {
    Fault(program.Pid());
    const auto code = program.WaitForExit();
    ASSERT_TRUE(code) << "the crashed program did not end";
    EXPECT_EQ(*code, 128 + SIGSEGV);
  }

  std::vector<std::string> Dumps(const fs::path& where = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(where.empty() ? folder : where)) {
      if (entry.path().filename().string().ends_with("Sky.dmp"))
        names.push_back(entry.path().filename().string());
    }
    return names;
  }

  XClient x;
  Window host = 0;
  fs::path folder;
};

TEST_F(CrashTest, WritesUploadsAndDeletesADumpThatADebuggerReads) {
  RawHttpServer server(RawHttpServer::Response(200, "ok"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  auto program = Start();
  ASSERT_NO_FATAL_FAILURE(CrashAndWait(*program));

  const auto requests = server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  const std::string& raw = requests[0];
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /download%2FDmpUpload.php HTTP/1.1");
  EXPECT_NE(raw.find("name=\"filetype\"\r\n\r\nTradelark\r\n"), std::string::npos);
  std::smatch name;
  ASSERT_TRUE(std::regex_search(
      raw, name, std::regex("filename=\"(Skyfern-[0-9]{8}-[0-9]{6}-V1\\.0\\.0\\.1Sky\\.dmp)\"")));
  EXPECT_TRUE(Dumps().empty()) << "the uploaded dump is deleted";
  EXPECT_NE(ReadAll(folder / "kiki.log").find("[上传崩溃日志结果：1]"), std::string::npos);

  // The uploaded bytes are a minidump naming the program's process, its main thread and SIGSEGV.
  const std::string marker = "Content-Type: application/octet-stream\r\n\r\n";
  const auto start = raw.find(marker) + marker.size();
  const std::string dump = raw.substr(start, raw.rfind("\r\n--") - start);
  MinidumpReader reader;
  ASSERT_TRUE(reader.Parse(dump));
  ASSERT_TRUE(reader.exception.has_value());
  EXPECT_EQ(reader.exception->code, static_cast<std::uint32_t>(SIGSEGV));
  EXPECT_EQ(reader.processId, static_cast<std::uint32_t>(program->Pid()));
  ASSERT_EQ(reader.threads.size(), 1u);
  EXPECT_EQ(reader.exception->threadId, reader.threads[0].id);

  const fs::path dumpFile = folder / name[1].str();
  std::ofstream(dumpFile, std::ios::binary) << dump;
  const std::string command = "timeout 120 lldb -b -x -c '" + dumpFile.string() + "' '" +
                              (folder / "TradeLark").string() +
                              "' -o 'thread list' </dev/null 2>&1";
  std::string output;
  if (FILE* lldb = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, lldb)) > 0;) output.append(chunk, n);
    pclose(lldb);
  }
  EXPECT_NE(output.find("Core file '" + dumpFile.string() + "' (x86_64) was loaded"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("thread #1: tid = " + std::to_string(reader.threads[0].id)),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("stop reason = signal SIGSEGV"), std::string::npos) << output;
}

// A host starts the program from its own working directory: the dump still goes where the uploads
// look, the program's folder, and is sent and deleted; only kiki.log lands in the host's folder.
TEST_F(CrashTest, AHostsWorkingDirectoryGetsNoDumpAndTheDumpIsSent) {
  RawHttpServer server(RawHttpServer::Response(200, "ok"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  const fs::path hostFolder = folder / "host";
  fs::create_directory(hostFolder);
  auto program = Start(hostFolder);
  ASSERT_NO_FATAL_FAILURE(CrashAndWait(*program));
  const auto requests = server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("application/octet-stream\r\n\r\nMDMP"), std::string::npos);
  EXPECT_TRUE(Dumps().empty()) << "the uploaded dump is deleted";
  EXPECT_TRUE(Dumps(hostFolder).empty()) << "no dump in the host's folder";
  EXPECT_NE(ReadAll(hostFolder / "kiki.log").find("[上传崩溃日志结果：1]"), std::string::npos);
}

TEST_F(CrashTest, KeepsTheDumpWhenTheServerIsDown) {
  int closedPort;
  { closedPort = RawHttpServer("").Port(); }
  PointUploadsAt("http://127.0.0.1:" + std::to_string(closedPort) + "/download/DmpUpload.php");
  auto program = Start();
  ASSERT_NO_FATAL_FAILURE(CrashAndWait(*program));
  const auto dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  MinidumpReader reader;
  EXPECT_TRUE(reader.Parse(ReadAll(folder / dumps[0])));
  EXPECT_EQ(ReadAll(folder / "kiki.log").find("[上传崩溃日志结果"), std::string::npos);
}

// Five older dumps wait and the server takes each connection without ever answering: the uploads
// share one budget, so the crashed program still ends through the filter with its own status, and
// every dump stays for the next crash.
TEST_F(CrashTest, ASilentServerDoesNotKeepTheCrashedProgramAlive) {
  RawHttpServer silent("");
  PointUploadsAt(silent.Url("/download/DmpUpload.php"));
  for (int day = 1; day <= 5; ++day)
    std::ofstream(folder / ("Skyfern-2026010" + std::to_string(day) + "-000000-V1Sky.dmp"))
        << "old";
  auto program = Start();
  Fault(program->Pid());
  const auto crashed = std::chrono::steady_clock::now();
  const auto code = program->WaitForExit();
  ASSERT_TRUE(code) << "the crashed program did not end";
  EXPECT_EQ(*code, 128 + SIGSEGV);
  const auto lived = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - crashed);
  std::printf("the crashed program lived %lld ms after the fault\n",
              static_cast<long long>(lived.count()));
  EXPECT_EQ(Dumps().size(), 6u);
  EXPECT_EQ(silent.Connections(), 1u);
}

// Something else named like a dump beside the program: a link to a private file, a FIFO. The
// crash sends its own dump only, leaves the other as it was (the link, its target, the FIFO)
// and still ends; the reaper's time-out only fails the test fast.
struct NotADump {
  const char* name;
  void (*make)(const fs::path& where, const fs::path& privateFile);
};

void PrintTo(const NotADump& c, std::ostream* os) { *os << c.name; }

class CrashBesideNotADump : public CrashTest, public testing::WithParamInterface<NotADump> {};

constexpr char kPrivateBytes[] = "private bytes that never leave the machine";

TEST_P(CrashBesideNotADump, SendsItsOwnDumpOnlyAndEnds) {
  RawHttpServer server(RawHttpServer::Response(200, "ok"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  const fs::path privateFile = folder / "private" / "secret.txt";
  fs::create_directory(privateFile.parent_path());
  std::ofstream(privateFile, std::ios::binary) << kPrivateBytes;
  const fs::path notADump = folder / GetParam().name;
  GetParam().make(notADump, privateFile);
  const auto kind = fs::symlink_status(notADump).type();

  auto program = Start();
  Fault(program->Pid());
  const auto code = program->WaitForExit();
  ASSERT_TRUE(code) << "the crashed program did not end";
  EXPECT_EQ(*code, 128 + SIGSEGV);

  const auto requests = server.WaitForRequests(1);
  for (const std::string& raw : requests)
    EXPECT_EQ(raw.find(kPrivateBytes), std::string::npos) << "the private file went out";
  EXPECT_EQ(server.Connections(), 1u);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(std::regex_search(requests[0], std::regex("filename=\"Skyfern-[0-9]{8}-[0-9]{6}-V")))
      << "its own dump goes out";
  EXPECT_EQ(Dumps(), std::vector<std::string>{GetParam().name});
  EXPECT_EQ(fs::symlink_status(notADump).type(), kind) << "left as it was";
  EXPECT_EQ(ReadAll(privateFile), kPrivateBytes);
  const std::string log = ReadAll(folder / "kiki.log");
  EXPECT_EQ(log.find("[上传崩溃日志结果"), log.rfind("[上传崩溃日志结果")) << "one upload logged";
}

INSTANTIATE_TEST_SUITE_P(Beside, CrashBesideNotADump,
                         testing::Values(NotADump{"linkSky.dmp",
                                                  [](const fs::path& where,
                                                     const fs::path& privateFile) {
                                                    fs::create_symlink(privateFile, where);
                                                  }},
                                         NotADump{"fifoSky.dmp",
                                                  [](const fs::path& where, const fs::path&) {
                                                    ASSERT_EQ(mkfifo(where.c_str(), 0600), 0);
                                                  }}),
                         [](const testing::TestParamInfo<NotADump>& info) {
                           return std::string(info.param.name).substr(0, 4);
                         });

TEST_F(CrashTest, UnderADebuggerWritesNothing) {
  RawHttpServer server(RawHttpServer::Response(200, "ok"));
  PointUploadsAt(server.Url("/download/DmpUpload.php"));
  auto program = Start();
  const pid_t pid = program->Pid();
  ASSERT_EQ(ptrace(PTRACE_SEIZE, pid, nullptr, nullptr), 0);
  Fault(pid);
  // Act as the debugger: pass every signal on, until the process is gone.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  for (;;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the traced program did not end";
    const pid_t got = waitpid(pid, &status, __WALL | WNOHANG);
    if (got == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    ASSERT_EQ(got, pid);
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    const int signal = WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
    ptrace(PTRACE_CONT, pid, nullptr,
           reinterpret_cast<void*>(static_cast<long>(signal == SIGTRAP ? 0 : signal)));
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV)
      << "the crash takes its default course";
  EXPECT_TRUE(Dumps().empty());
  EXPECT_EQ(server.Connections(), 0u);
}

}  // namespace
