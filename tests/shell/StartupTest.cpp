/*
 * Checks, one case per parameter, whether ParseCommandLineText accepts a command line and what it
 * leaves in g_hostPid, g_hostWnd and g_dpiSwitch. SetUp resets all three globals first, so no
 * case's expectations depend on the case before it.
 */
#include <gtest/gtest.h>

#include "shell/Startup.h"

namespace {

struct CommandLineCase {
  const char* name;
  const char* text;
  bool accepted;
  DWORD pid;
  HWND hwnd;
  const char* dpi;
};

// Prints only the case name, so a failing case is reported by name.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class ParseCommandLineTest : public testing::TestWithParam<CommandLineCase> {
 protected:
  void SetUp() override {
    g_hostPid = 0;
    g_hostWnd = 0;
    // Matches the "0" that every row without a -dpi token expects.
    g_dpiSwitch.assign(1, '0');
  }
};

TEST_P(ParseCommandLineTest, FillsTheHostGlobals) {
  const CommandLineCase& c = GetParam();
  EXPECT_EQ(ParseCommandLineText(c.text), c.accepted);
  EXPECT_EQ(g_hostPid, c.pid);
  EXPECT_EQ(g_hostWnd, c.hwnd);
  EXPECT_EQ(g_dpiSwitch, c.dpi);
}

// Values follow their switch in hex with no blank between them: -pid1f4 gives 500 and -hwndff
// gives 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    testing::Values(
        CommandLineCase{"HexValues", "/opt/TradeLark -pid1f4 -hwndff -dpi1", true, 500, 255, "1"},
        CommandLineCase{"OnlyTheExecutable", "/opt/TradeLark", false, 0, 0, "0"},
        CommandLineCase{"BlankAfterHwnd", "/opt/TradeLark -hwnd ff", true, 0, 0, "0"},
        CommandLineCase{"RunsOfBlanks", "  /opt/TradeLark    -hwnd1a2b  ", true, 0, 0x1A2B, "0"},
        CommandLineCase{"QuotedPathWithBlanks", "\"/opt/Trade Lark\"", true, 0, 0, "0"},
        CommandLineCase{"LaterTokensWin", "x -pid10 -pid20 -dpi1 -dpi", true, 0x20, 0, ""},
        CommandLineCase{"UnknownTokensIgnored", "x -foo -hwnd", true, 0, 0, "0"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace
