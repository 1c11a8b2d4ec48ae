// ShellExecuteA with a recording stand-in for xdg-open first in PATH.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Reaper.h"
#include "win32/Messages.h"
#include "win32/Shell.h"

namespace {

namespace fs = std::filesystem;

class ShellExecuteTest : public testing::Test {
 protected:
  void SetUp() override {
    // Writes a script named xdg-open into a private bin folder and makes that folder the whole
    // PATH, so no other opener can be found.
    fs::create_directories(m_bin);
    // Its arguments, then whether it leads a session of its own.
    std::ofstream(m_bin / "xdg-open")
        << "#!/bin/sh\nsid=$(/usr/bin/cut -d' ' -f6 /proc/$$/stat)\n"
           "[ \"$sid\" = \"$$\" ] && own=own || own=shared\n"
           "printf '%s\\n' \"$#\" \"$@\" \"$own\" > '"
        << m_record.string() << ".part' && /bin/mv '" << m_record.string() << ".part' '"
        << m_record.string() << "'\n";
    fs::permissions(m_bin / "xdg-open", fs::perms::owner_all);
    UsePath(m_bin.string());
  }
  void TearDown() override {
    // Restores the PATH saved when the fixture was built, before SetUp replaced it.
    setenv("PATH", m_path.c_str(), 1);
    fs::remove_all(m_folder);
  }
  void UsePath(const std::string& path) { setenv("PATH", path.c_str(), 1); }

  // The stand-in's arguments, one a line, after their count; waits for it to write them (whole:
  // it renames them into place).
  std::string Recorded() {
    // Polls every 10 ms until the record exists or kReaperMs pass. On timeout, the read finds no
    // file and returns an empty string, so the expectation fails instead of hanging.
    const auto reaper = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
    while (!fs::exists(m_record) && std::chrono::steady_clock::now() < reaper)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(m_record);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // ShellExecuteA reports its status through an HINSTANCE. The tests read it as a number, where
  // above 32 means started.
  static LONG_PTR Result(HINSTANCE result) { return reinterpret_cast<LONG_PTR>(result); }

  const std::string m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const fs::path m_folder =
      fs::temp_directory_path() / ("tradelark-shell-" + std::to_string(getpid()));
  const fs::path m_bin = m_folder / "bin";
  const fs::path m_record = m_folder / "opened.txt";
};

TEST_F(ShellExecuteTest, OpenStartsXdgOpenWithTheUrlAsItsOnlyArgument) {
  // Shell metacharacters and quotes must reach the script as one unchanged argument, and no file
  // named "bad" may appear. The parameters and folder arguments are dropped.
  const std::string url = "https://shop.example/?a=1&b=$(touch bad);`id` |x y'\"z";
  EXPECT_GT(Result(ShellExecuteA(0, "open", url.c_str(), "--ignored", "/", SW_SHOWNORMAL)), 32);
  EXPECT_EQ(Recorded(), "1\n" + url + "\nown\n");
  EXPECT_FALSE(fs::exists("bad"));
}

TEST_F(ShellExecuteTest, NoVerbMeansOpen) {
  EXPECT_GT(Result(ShellExecuteA(0, nullptr, "http://a/", nullptr, nullptr, SW_SHOWNORMAL)), 32);
  EXPECT_EQ(Recorded(), "1\nhttp://a/\nown\n");
}

TEST_F(ShellExecuteTest, OnlyWebLinksReachTheOpener) {
  // Only http and https, with the scheme matched without case and a host after "//", reach the
  // opener. Everything else, including option-like text and a leading blank, gives SE_ERR_NOASSOC
  // with no launch.
  for (const char* refused :
       {"--help", "-e", "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "ftp://a/",
        "mailto:a@b", "http:a", "http://", "https:///etc/passwd", " http://a/", "httpx://a/"})
    EXPECT_EQ(Result(ShellExecuteA(0, "open", refused, nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC)
        << refused;
  EXPECT_FALSE(fs::exists(m_record));
  EXPECT_GT(
      Result(ShellExecuteA(0, "open", "HTTPS://Shop.Example/", nullptr, nullptr, SW_SHOWNORMAL)),
      32);
  EXPECT_EQ(Recorded(), "1\nHTTPS://Shop.Example/\nown\n");
}

TEST_F(ShellExecuteTest, FailuresGiveWin32sCodes) {
  EXPECT_EQ(Result(ShellExecuteA(0, "print", "http://a/", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(Result(ShellExecuteA(0, "open", "", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_NOASSOC);
  EXPECT_EQ(Result(ShellExecuteA(0, "open", nullptr, nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  // Without execute permission the opener is found but can't run. A PATH with no opener at all
  // gives SE_ERR_FNF.
  fs::permissions(m_bin / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Result(ShellExecuteA(0, "open", "http://a/", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_ACCESSDENIED);
  UsePath((m_folder / "empty").string());
  EXPECT_EQ(Result(ShellExecuteA(0, "open", "http://a/", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_FNF);
  EXPECT_FALSE(fs::exists(m_record));
}

}  // namespace
