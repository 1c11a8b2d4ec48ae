// The exit codes of start-up, each from a copy of the real program in a folder of its own (the
// folder holds server.ini, read beside the executable).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "support/XClient.h"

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
  void SetUp() override { ASSERT_DISPLAY(x); }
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
    // Started up: the pop-up tells its host that it is attached.
    XClientMessageEvent attached{};
    ASSERT_TRUE(x.NextClientMessage(&attached)) << "the pop-up did not attach";
    XDestroyWindow(x.display, host);
    XSync(x.display, False);
  }
  const auto code = program.WaitForExit();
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

// A download killed mid-write leaves its partial file; the next start removes it from the picture
// folders and keeps everything else, also when the run then ends at once for want of a host.
TEST(StartUpTest, RemovesLeftoverPartialDownloads) {
  const fs::path folder =
      fs::temp_directory_path() / ("tradelark-leftovers-" + std::to_string(getpid()));
  const fs::path lottery = folder / "resource" / "lottery";
  fs::create_directories(lottery / "tradelark_small");
  fs::create_directories(lottery / "tradelark_big");
  fs::copy_file(fs::path(TRADELARK_BIN_DIR) / "TradeLark", folder / "TradeLark");
  const std::vector<fs::path> leftovers = {
      lottery / "2.png.1a2b3c4d5e6f7081.part",
      lottery / "tradelark_small" / "7.png.00000000ffffffff.part",
      lottery / "tradelark_big" / "code.png.7fffffff01234567.part"};
  const std::vector<fs::path> kept = {lottery / "2.png", lottery / "tradelark_small" / "7.png",
                                      lottery / "notes.part",
                                      folder / "x.png.1a2b3c4d5e6f7081.part"};
  for (const auto& path : leftovers) std::ofstream(path) << "partial";
  for (const auto& path : kept) std::ofstream(path) << "keep";

  ChildProcess program({(folder / "TradeLark").string(), "-pid1", "-hwnd1fffff0"}, folder.string());
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.WaitForExit(), 1);
  for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  fs::remove_all(folder);
}

}  // namespace
