// The exit codes of start-up, each from a copy of the real program in a folder of its own (the
// folder holds server.ini, read beside the executable).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "platform/XClient.h"

namespace {

namespace fs = std::filesystem;

struct ExitCase {
  const char* name;
  const char* folder;     // below the test's temporary folder; may hold a blank
  const char* serverIni;  // null: none
  std::vector<std::string> args;
  int code;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitCodeTest : public testing::TestWithParam<ExitCase> {
 protected:
  void SetUp() override { SKIP_WITHOUT_DISPLAY(x); }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }
  XClient x;
  fs::path root;
};

TEST_P(ExitCodeTest, EndsWithTheStartUpCode) {
  const ExitCase& c = GetParam();
  root = fs::temp_directory_path() / ("tradelark-exit-" + std::to_string(getpid()));
  const fs::path folder = root / c.folder;
  fs::create_directories(folder);
  fs::copy_file(fs::path(TRADELARK_BIN_DIR) / "TradeLark", folder / "TradeLark");
  if (c.serverIni) std::ofstream(folder / "server.ini") << c.serverIni;

  // A live window for the cases that name one: a bare window of this test.
  const Window host = x.CreateWindow(0, 0, 50, 50);
  std::vector<std::string> argv = {(folder / "TradeLark").string()};
  for (const std::string& arg : c.args) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%lx", host);
    argv.push_back(arg == "-hwnd<host>" ? "-hwnd" + std::string(hex) : arg);
  }
  ChildProcess program(argv, folder.string());
  ASSERT_TRUE(program.Started());
  if (c.code == 1 && !c.args.empty() && c.args[0] == "-hwnd<host>") {
    // A normal run: it docks and ends when its host window goes.
    XMapWindow(x.display, host);
    XSync(x.display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XDestroyWindow(x.display, host);
    XSync(x.display, False);
  }
  const auto code = program.WaitForExit(10000);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, ExitCodeTest,
    testing::Values(ExitCase{"SwitchOffInServerIni",
                             "off",
                             "[Other]\nShowTradeLark=0\n",
                             {"-pid1", "-hwnd<host>"},
                             0},
                    ExitCase{"OnlyTheExecutable", "one", "[Other]\nShowTradeLark=1\n", {}, 0},
                    ExitCase{"BlankAfterHwnd", "blank", nullptr, {"-hwnd", "ff"}, 1},
                    ExitCase{"HwndIsNoWindow", "nowindow", nullptr, {"-pid1", "-hwnd1fffff0"}, 1},
                    ExitCase{"PathWithABlankCountsTwoTokens", "with blank", nullptr, {}, 1},
                    ExitCase{
                        "NormalEndAfterTheHostWindowWent", "normal", nullptr, {"-hwnd<host>"}, 1}),
    [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

}  // namespace
