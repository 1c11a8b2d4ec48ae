/*
 * Checks WriteLog: it formats a printf-style message, stamps it with the local date and time to
 * milliseconds, ends it with CR LF, appends it to kiki.log in the current directory and writes the
 * same line to stderr, captured here as the debugger output. Levels of one and below write
 * nothing, a message is cut at 1970 bytes, concurrent lines stay whole, and a FIFO under the log's
 * name is not written to.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "support/FifoReaper.h"
#include "support/TempExeFolder.h"

namespace {

// Runs each test in a fresh current directory, where ./kiki.log goes.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The previous directory is saved so TearDown can return to it; changing into the temporary
    // folder makes ./kiki.log land there.
    ASSERT_NE(getcwd(m_previous, sizeof m_previous), nullptr);
    ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(m_previous), 0); }
  std::string LogFile() const { return m_dir.Read("kiki.log"); }

  TempExeFolder m_dir;
  char m_previous[PATH_MAX];
};

// A matched stamp such as 2026-01-05 09:07:00.123 plus " - " is 26 characters, the offset
// substr(26) uses below.
const char kStamp[] = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} - )";

}  // namespace

TEST_F(LogTest, WritesStampedLinesToTheFileAndTheDebuggerOutput) {
  testing::internal::CaptureStderr();
  WriteLog(2, "download of %s failed: %d", "a.png", 404);
  WriteLog(2, "\xCD\xBC\xC6\xAC");  // code page 936 text goes out as it is
  const std::string debug = testing::internal::GetCapturedStderr();
  const std::string log = LogFile();
  EXPECT_TRUE(
      std::regex_match(log, std::regex(std::string(kStamp) + "download of a\\.png failed: 404\r\n" +
                                       kStamp + "\xCD\xBC\xC6\xAC\r\n")))
      << log;
  EXPECT_EQ(debug, log);
}

TEST_F(LogTest, LevelsOneAndBelowWriteNothing) {
  testing::internal::CaptureStderr();
  WriteLog(1, "no");
  WriteLog(0, "no");
  WriteLog(-5, "no");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // After levels 1, 0 and -5, the log holds no bytes.
  EXPECT_FALSE(m_dir.Read("kiki.log").size());
  // Writing the log's contents first shows a later line is appended to what is there rather than
  // replacing it.
  m_dir.Write("kiki.log", "kept\r\n");
  WriteLog(3, "yes");
  EXPECT_TRUE(
      std::regex_match(LogFile(), std::regex(std::string("kept\r\n") + kStamp + "yes\r\n")));
}

TEST_F(LogTest, CutsTheMessageAt1970BytesAndKeepsACallersLineBreak) {
  const std::string fits(1970, 'a');
  const std::string tooLong = std::string(1970, 'b') + "cdef";
  WriteLog(2, "%s", fits.c_str());
  WriteLog(2, "%s", tooLong.c_str());
  WriteLog(2, "ends with its own break\n");
  std::istringstream lines(LogFile());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.size(), 26u + 1970 + 1);  // stamp, separator, message, CR
  EXPECT_EQ(line.substr(26), fits + "\r");
  std::getline(lines, line);
  // The four bytes past 1970 are dropped, and the CR still ends the line.
  EXPECT_EQ(line.substr(26), std::string(1970, 'b') + "\r");
  std::getline(lines, line);
  // A message ending in its own newline keeps it, then gets CR LF: "break\n\r\n" reads back as
  // this line and a line of just "\r".
  EXPECT_EQ(line.substr(26), "ends with its own break");
  std::getline(lines, line);
  EXPECT_EQ(line, "\r");
  EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(LogTest, ConcurrentCallersLoseNoLine) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        WriteLog(2, "thread %d line %d %s", t, i, std::string(100, 'x').c_str());
    });
  }
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStderr();

  std::istringstream lines(LogFile());
  std::string line;
  std::vector<int> seen(kThreads, 0);
  const std::regex layout(std::string(kStamp) + R"(thread (\d) line (\d+) x{100}\r)");
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, layout)) << line;
    EXPECT_EQ(std::stoi(m[2]), seen[std::stoi(m[1])]++);  // each thread's lines in its own order
  }
  // Every thread's counter reaching kLines shows no line was lost or doubled.
  EXPECT_EQ(seen, std::vector<int>(kThreads, kLines));
}

// A FIFO under the log's name, with or without a reader at its other end: the line is not stored
// but still reaches the debugger output, and the call returns at once.
TEST_F(LogTest, AFifoNamedLikeTheLogGetsNothingAndHoldsNoCaller) {
  const std::string fifo = m_dir.File("kiki.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
    // Opening a FIFO for reading with O_NONBLOCK returns at once even though no writer is there.
    const int reader = withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReturnsBesideFifo(fifo, [] { WriteLog(2, "to the debugger %d", 7); }));
    EXPECT_TRUE(std::regex_match(testing::internal::GetCapturedStderr(),
                                 std::regex(std::string(kStamp) + "to the debugger 7\r\n")));
    if (reader >= 0) {
      char byte;
      // A read of zero or less means no byte arrived at the FIFO's other end.
      EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO got a line";
      close(reader);
    }
  }
}
