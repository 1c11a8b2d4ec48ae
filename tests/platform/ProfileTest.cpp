/*
 * Exercises the profile functions against a real file in a temporary folder: narrow and wide
 * reads, writes that build the whole new file beside the old one and rename it into place, and the
 * clean-up of copies a killed writer leaves behind. The fixture gives each test a fresh folder and
 * the path of test.ini in it. Get reads one value through a prefilled buffer and checks that a
 * terminator follows the reported length. Tests that count rewrites or stop a writer hook the step
 * just before the rename with rewrite_testing::SetBeforeRename; the counting test passes nullptr
 * when done so later tests run without the hook.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TempExeFolder.h"
#include "win32/FileRewrite.h"
#include "win32/Profile.h"

namespace {

// Widens each byte to one char16_t unit, which keeps the text unchanged only for ASCII input.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class ProfileTest : public testing::Test {
 protected:
  // The result is the n bytes the call reports copying, and buffer[n] must be the terminator. For
  // example, size 4 on "abc def" gives n 3, "abc", and the zero at index 3.
  std::string Get(const char* section, const char* key, const char* def = "", DWORD size = 256) {
    // 0x7F marks bytes the call never touched, so a missing terminator can't pass because a zero
    // happened to be there already.
    std::string buffer(size, '\x7F');
    DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, m_path.c_str());
    EXPECT_EQ(buffer[n], '\0');
    return buffer.substr(0, n);
  }

  TempExeFolder m_dir;
  // Declared after m_dir, and members initialise in declaration order, so the folder exists when
  // this path is built.
  std::string m_path = m_dir.File("test.ini");
};

}  // namespace

TEST_F(ProfileTest, ReadsWithoutCaseTrimsAndUnquotes) {
  // Section and key names match without case. Blanks around keys, values and a header's name are
  // dropped, and one pair of matching quotes is removed; a quoted value keeps the blanks inside
  // its quotes.
  m_dir.Write("test.ini",
              "; comment\r\n"
              "[Tongji]\r\n"
              "  toke  =  abc def  \r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Single='x'\r\n"
              "Empty=\r\n"
              "[ Other ]\r\n"
              "toke=other\r\n");
  EXPECT_EQ(Get("tongji", "TOKE"), "abc def");
  EXPECT_EQ(Get("Tongji", "Quoted"), "  spaced  ");
  EXPECT_EQ(Get("Tongji", "Single"), "x");
  // An empty value is still a found key, so the result is "" and not the default.
  EXPECT_EQ(Get("Tongji", "Empty", "dflt"), "");
  EXPECT_EQ(Get("Other", "toke"), "other");
  // The default is trimmed too: "0  " comes back as "0".
  EXPECT_EQ(Get("Tongji", "Missing", "0  "), "0");
  EXPECT_EQ(Get("Nowhere", "toke", "d"), "d");
  // Four bytes hold only three characters before the terminator, so the value is cut to "abc".
  EXPECT_EQ(Get("Tongji", "toke", "", 4), "abc");

  std::string list(64, '\x7F');
  // A null section and key list every section name in file order, each ended by a zero and the
  // list by a second zero. n stops before that last zero: "Tongji\0Other\0" is 13 bytes, so n + 1
  // = 14 covers the whole list.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list.data(), 64, m_path.c_str());
  EXPECT_EQ(list.substr(0, n + 1), std::string("Tongji\0Other\0\0", 14));
  // A section with a null key lists its key names in the same layout, empty-valued keys included.
  n = GetPrivateProfileStringA("Tongji", nullptr, "", list.data(), 64, m_path.c_str());
  EXPECT_EQ(list.substr(0, n + 1), std::string("toke\0Quoted\0Single\0Empty\0\0", 26));
  // Five bytes leave room for three name bytes and two zeros, so "Tongji" is cut to "Ton" and the
  // call returns 3, the buffer size less two.
  n = GetPrivateProfileStringA(nullptr, nullptr, "", list.data(), 5, m_path.c_str());
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(list.substr(0, 5), std::string("Ton\0\0", 5));

  char16_t wide[8];
  // Eight wide units hold seven characters and a terminator, so "abc def" fits exactly and 7 is
  // returned.
  EXPECT_EQ(GetPrivateProfileStringW(u"TONGJI", u"toke", u"0", wide, 8, Wide(m_path).c_str()), 7u);
  EXPECT_EQ(std::u16string(wide), u"abc def");
}

// With no file at all, each getter gives its default. A null wide default reads as empty: the call
// returns 0 and writes a lone terminator.
TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  EXPECT_EQ(Get("Tongji", "toke", "0"), "0");
  EXPECT_EQ(GetPrivateProfileIntA("Tongji", "n", 42, m_path.c_str()), 42u);
  char16_t wide[4];
  EXPECT_EQ(GetPrivateProfileStringW(u"Tongji", u"toke", nullptr, wide, 4, Wide(m_path).c_str()),
            0u);
  EXPECT_EQ(wide[0], u'\0');
}

// A value far longer than the buffer fills it and is cut, in bytes and in wide characters alike;
// a list is cut the same way. A folder or a FIFO under the file's name reads as missing, at once.
TEST_F(ProfileTest, ALongValueFillsTheBufferAndNoFileReadsAsMissing) {
  std::string chinese;
  // The value is 100000 copies of one three-byte sequence, which the wide read returns as a single
  // unit each, so the wide limit counts characters, not bytes.
  for (int i = 0; i < 100000; ++i) chinese += "\xE4\xB8\xAD";
  // Both the value "long" and the second section's name run to a million bytes, far past every
  // buffer used below.
  m_dir.Write("test.ini", "[S]\nlong=" + std::string(1000000, 'v') + "\nwide=" + chinese + "\n[" +
                              std::string(1000000, 'n') + "]\n");
  EXPECT_EQ(Get("S", "long", "", 4), "vvv");
  char16_t wide[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"wide", u"", wide, 8, Wide(m_path).c_str()), 7u);
  EXPECT_EQ(std::u16string(wide), std::u16string(7, u'\u4E2D'));
  std::string list(8, '\x7F');
  // Eight bytes take "S", its zero, four bytes of the long name and two zeros, so 6 is returned,
  // again the size less two.
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", list.data(), 8, m_path.c_str()), 6u);
  EXPECT_EQ(list, std::string("S\0nnnn\0\0", 8));

  ASSERT_EQ(unlink(m_path.c_str()), 0);
  // A folder in the file's place makes reads give their defaults, and the write fails instead of
  // touching it.
  ASSERT_EQ(mkdir(m_path.c_str(), 0700), 0);
  EXPECT_EQ(Get("S", "long", "0"), "0");
  EXPECT_EQ(GetPrivateProfileIntA("S", "n", 42, m_path.c_str()), 42u);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", m_path.c_str()));
  ASSERT_EQ(rmdir(m_path.c_str()), 0);
  // Opening a FIFO for reading waits for a writer that never comes here, so these calls must give
  // their results without blocking on it.
  ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0);
  EXPECT_EQ(Get("S", "long", "0"), "0");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", m_path.c_str()));
}

TEST_F(ProfileTest, WriteKeepsEveryOtherLineByteForByte) {
  const std::string before =
      "\xEF\xBB\xBF; kept comment\n"
      "[Server]\n"
      "host = example \n"
      "\n"
      "[Tongji]\n"
      "toke=old\n"
      "Cookie=c\n"
      "\n"
      "[Tail]\n"
      "x=1";
  // The file starts with three marker bytes and ends without a newline. Both must survive edits
  // made elsewhere.
  m_dir.Write("test.ini", before);
  // The key is matched without case, and the existing line is rewritten with the caller's spelling
  // "TOKE".
  ASSERT_TRUE(WritePrivateProfileStringA("TONGJI", "TOKE", "new", m_path.c_str()));
  // A new key goes after the section's last key and before its trailing blank line.
  ASSERT_TRUE(WritePrivateProfileStringA("Tongji", "Guid", "g", m_path.c_str()));
  // A new section is appended after the last line, which first gets a newline. Added lines take
  // the file's own "\n" ending.
  ASSERT_TRUE(WritePrivateProfileStringA("Added", "k", "v", m_path.c_str()));
  EXPECT_EQ(m_dir.Read("test.ini"),
            "\xEF\xBB\xBF; kept comment\n"
            "[Server]\n"
            "host = example \n"
            "\n"
            "[Tongji]\n"
            "TOKE=new\n"
            "Cookie=c\n"
            "Guid=g\n"
            "\n"
            "[Tail]\n"
            "x=1\n"
            "[Added]\n"
            "k=v\n");

  // A null value deletes the key's line. A null key deletes the header and every line up to the
  // next header, the blank line included.
  ASSERT_TRUE(WritePrivateProfileStringA("Tongji", "Cookie", nullptr, m_path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Server", nullptr, nullptr, m_path.c_str()));
  EXPECT_EQ(m_dir.Read("test.ini"),
            "\xEF\xBB\xBF; kept comment\n"
            "[Tongji]\n"
            "TOKE=new\n"
            "Guid=g\n"
            "\n"
            "[Tail]\n"
            "x=1\n"
            "[Added]\n"
            "k=v\n");
}

TEST_F(ProfileTest, CreatesTheFileForItsOwnerOnlyAndKeepsAnExistingMode) {
  // A new file is readable and writable by its owner only. Later rewrites keep a mode set in
  // between, here 0640, even though each write replaces the file.
  ASSERT_TRUE(
      WritePrivateProfileStringW(u"Tongji", u"toke", u"\u4E2D secret", Wide(m_path).c_str()));
  // A new file's lines end in "\r\n".
  EXPECT_EQ(m_dir.Read("test.ini"), "[Tongji]\r\ntoke=\xE4\xB8\xAD secret\r\n");
  struct stat st;
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  chmod(m_path.c_str(), 0640);
  ASSERT_TRUE(WritePrivateProfileStringA("Tongji", "toke", "0", m_path.c_str()));
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Get("Tongji", "toke"), "0");
}

TEST_F(ProfileTest, RefusesTextThatWouldForgeOtherLines) {
  // Each refused write would let text change the file's structure: a line break in a value, an '='
  // in a key, a ']' in a section name, or an empty key. The file must stay exactly as the first
  // write left it.
  ASSERT_TRUE(WritePrivateProfileStringA("Tongji", "Cookie", "a", m_path.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("Tongji", "Cookie", "x\r\n[Tongji]\r\ntoke=forged",
                                          m_path.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("Tongji", "a=b", "v", m_path.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("Ton]gji", "k", "v", m_path.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("Tongji", "", "v", m_path.c_str()));
  EXPECT_EQ(m_dir.Read("test.ini"), "[Tongji]\r\nCookie=a\r\n");
  // A missing parent folder makes the write fail.
  EXPECT_FALSE(
      WritePrivateProfileStringA("Tongji", "k", "v", m_dir.File("no/such/dir.ini").c_str()));
}

TEST_F(ProfileTest, ReadsLeadingIntegers) {
  // Values read as their leading digits, with an optional minus sign. No digits give 0, and only a
  // missing key gives the default 9. -7 comes back as its UINT bit pattern.
  m_dir.Write("test.ini", "[S]\na=42\nb=-7\nc=12abc\nd=abc\ne=\n");
  struct Case {
    const char* key;
    UINT expected;
  } cases[] = {{"a", 42},     {"b", static_cast<UINT>(-7)}, {"c", 12}, {"d", 0}, {"e", 0},
               {"missing", 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntA("S", c.key, 9, m_path.c_str()), c.expected) << c.key;
  }
  // The wide form matches section and key without case too.
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"A", 9, Wide(m_path).c_str()), 42u);
}

// Every cycle reads, changes and replaces the whole file, so writers that overlap without a lock
// between them drop each other's keys.
TEST_F(ProfileTest, WritersInSeveralProcessesAndThreadsLoseNoKey) {
  constexpr int kProcesses = 2;
  constexpr int kThreads = 2;
  // 2 processes × 2 threads × 150 keys make 600 distinct keys, each written once with its own name
  // as the value.
  constexpr int kKeys = 150;
  const auto key = [](int process, int thread, int i) {
    return "p" + std::to_string(process) + "t" + std::to_string(thread) + "k" + std::to_string(i);
  };
  int start[2];
  // The pipe is a start gate. Each child closes its copy of the write end, so the read returns
  // end-of-file for all of them only once the parent closes its ends.
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(start[1]);
      char go;
      (void)!read(start[0], &go, 1);  // all start when the parent closes its end
      bool allDone = true;
      std::vector<std::thread> threads;
      // A thread clears only its own slot after a failed write, so no two threads store to the
      // same byte.
      std::vector<char> done(kThreads, 1);
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (int i = 0; i < kKeys; ++i) {
            const std::string name = key(p, t, i);
            if (!WritePrivateProfileStringA("Tongji", name.c_str(), name.c_str(), m_path.c_str()))
              done[static_cast<size_t>(t)] = 0;
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (char d : done) allDone = allDone && d;
      // _exit ends the child without running its exit handlers or the copied framework's teardown,
      // so only the parent reports results.
      _exit(allDone ? 0 : 1);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
  }
  int missing = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int t = 0; t < kThreads; ++t) {
      // Each value is its non-empty key name, so an empty read means the key was lost to an
      // overlapping rewrite.
      for (int i = 0; i < kKeys; ++i) missing += Get("Tongji", key(p, t, i).c_str()).empty();
    }
  }
  EXPECT_EQ(missing, 0) << "of " << kProcesses * kThreads * kKeys << " keys";
}

TEST_F(ProfileTest, WritesThroughSymbolicLinksIntoTheFileTheyName) {
  // test.ini leads through hop.ini to shared/real.ini, and each relative link is resolved from its
  // own folder. The rewrite replaces only the final target, keeping both links and the target's
  // 0640 mode.
  ASSERT_EQ(mkdir(m_dir.File("shared").c_str(), 0700), 0);
  m_dir.Write("shared/real.ini", "[Tongji]\nGuid=g\n");
  chmod(m_dir.File("shared/real.ini").c_str(), 0640);
  // test.ini -> hop.ini -> shared/real.ini, both relative to the link's folder
  ASSERT_EQ(symlink("hop.ini", m_path.c_str()), 0);
  ASSERT_EQ(symlink("shared/real.ini", m_dir.File("hop.ini").c_str()), 0);

  ASSERT_TRUE(WritePrivateProfileStringA("Tongji", "toke", "t", m_path.c_str()));
  struct stat st;
  ASSERT_EQ(lstat(m_path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  ASSERT_EQ(lstat(m_dir.File("hop.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The appended key follows the target file's "\n" endings.
  EXPECT_EQ(m_dir.Read("shared/real.ini"), "[Tongji]\nGuid=g\ntoke=t\n");
  ASSERT_EQ(stat(m_dir.File("shared/real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Get("Tongji", "toke"), "t");

  // A link to a file not yet there: the first write creates that file.
  const std::string dangling = m_dir.File("dangling.ini");
  // An absolute link to a file not yet present: the write creates shared/new.ini with the "\r\n"
  // of a new file, and the link stays a link.
  ASSERT_EQ(symlink(m_dir.File("shared/new.ini").c_str(), dangling.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("Tongji", "Cookie", "c", dangling.c_str()));
  ASSERT_EQ(lstat(dangling.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(m_dir.Read("shared/new.ini"), "[Tongji]\r\nCookie=c\r\n");

  const std::string loop = m_dir.File("loop.ini");
  // A link naming itself never resolves, so the write must return false instead of following it
  // forever.
  ASSERT_EQ(symlink("loop.ini", loop.c_str()), 0);
  EXPECT_FALSE(WritePrivateProfileStringA("Tongji", "k", "v", loop.c_str()));
}

namespace {

int g_rewritesSeen = 0;
// Runs once for each rewrite that reaches its rename, which lets a test show that a refused batch
// wrote nothing at all.
void CountRewrite(const std::string&) { ++g_rewritesSeen; }

}  // namespace

// Values that belong together go into one rewrite, or none of them does: a value that would
// change the file's structure or that no read could give back (a zero) leaves the file as it was.
TEST_F(ProfileTest, SeveralKeysAreWrittenInOneRewriteOrNotAtAll) {
  const std::string before = "[Tongji]\r\nGuid=g\r\ntoke=old\r\nCookie=old\r\n";
  const std::u16string path = Wide(m_path);
  const struct {
    const char* name;
    std::u16string token, cookie;
    bool written;
  } cases[] = {
      {"both", u"new", u"koa:sess=new", true},
      {"a line break in the second", u"new", u"koa:sess=x\r\ntoke=forged", false},
      {"a zero in the first", std::u16string(u"NEW\0TAIL", 8), u"koa:sess=new", false},
  };
  rewrite_testing::SetBeforeRename(CountRewrite);
  for (const auto& c : cases) {
    m_dir.Write("test.ini", before);
    g_rewritesSeen = 0;
    // Both keys already exist, so a successful batch rewrites their lines in place, in their
    // existing order, in one rewrite.
    const ProfileValueW values[] = {{u"toke", c.token}, {u"Cookie", c.cookie}};
    EXPECT_EQ(WritePrivateProfileStringsW(u"Tongji", values, path.c_str()) != FALSE, c.written)
        << c.name;
    EXPECT_EQ(m_dir.Read("test.ini"),
              c.written ? "[Tongji]\r\nGuid=g\r\ntoke=new\r\nCookie=koa:sess=new\r\n" : before)
        << c.name;
    // A refused batch reaches no rename, so a count of 0 shows the first value was never written
    // alone.
    EXPECT_EQ(g_rewritesSeen, c.written ? 1 : 0) << c.name;
  }
  rewrite_testing::SetBeforeRename(nullptr);
}

// What a read would change is told before anything is written.
TEST(ProfileReadsBackTest, TellsTheValuesAReadGivesBackAsTheyAre) {
  // A value reads back whole unless a read would change it: blanks or a tab at either end would be
  // trimmed, a matching pair of quotes removed, and a line break or zero can't be read back. A
  // lone or unmatched quote stays as it is.
  const struct {
    std::u16string value;
    bool whole;
  } cases[] = {
      {u"tok", true},          {u"", true},       {u"a b\"c'", true},
      {u"\"tok", true},        {u"'", true},      {u"\"tok\"", false},
      {u"'tok'", false},       {u" tok", false},  {u"tok\t", false},
      {u"to\rk", false},       {u"to\nk", false}, {std::u16string(u"t\0k", 3), false},
      {u"\u4E2D\u6587", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProfileReadsBackW(c.value), c.whole) << std::string(c.value.begin(), c.value.end());
  }
}

namespace {

int g_killedWriteSignal = -1;
// Tells the parent that the new bytes are written and the rename is next, then sleeps until it is
// killed, so the rename never happens.
void StopBeforeRename(const std::string&) {
  (void)!write(g_killedWriteSignal, "w", 1);
  for (;;) pause();
}

}  // namespace

// A writer killed between its write and its rename leaves the file as it was and one whole copy
// of the new bytes beside it, of the file's own mode; the clean-up takes that copy and nothing
// else, and follows a link to the file as the write did.
TEST_F(ProfileTest, WhatARewriteKilledBeforeItsRenameLeavesIsTakenAwayByTheCleanUp) {
  namespace fs = std::filesystem;
  const std::string before = "[Tongji]\r\nGuid=g\r\n";
  ASSERT_EQ(mkdir(m_dir.File("real").c_str(), 0700), 0);
  m_dir.Write("real/test.ini", before);
  chmod(m_dir.File("real/test.ini").c_str(), 0600);
  // Relative link into real/, with a user's ".bak" beside the target. Both must be left alone by
  // the clean-up.
  ASSERT_EQ(symlink("real/test.ini", m_path.c_str()), 0);
  m_dir.Write("real/test.ini.bak", "a user's copy");
  int signal[2];
  ASSERT_EQ(pipe(signal), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_killedWriteSignal = signal[1];
    rewrite_testing::SetBeforeRename(StopBeforeRename);
    WritePrivateProfileStringA("Tongji", "toke", "secret", m_path.c_str());
    _exit(1);
  }
  close(signal[1]);
  char written;
  // The byte comes only from the hook, so the kill lands between the write and the rename.
  ASSERT_EQ(read(signal[0], &written, 1), 1) << "the writer reached its rename";
  close(signal[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  std::vector<fs::path> left;
  // Leftovers are looked for in the target's folder, not the link's, since the write followed the
  // link.
  for (const auto& entry : fs::directory_iterator(m_dir.File("real"))) {
    if (entry.path().filename().string().ends_with(".part")) left.push_back(entry.path());
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(m_dir.Read("real/" + left[0].filename().string()), before + "toke=secret\r\n");
  EXPECT_EQ(fs::status(left[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(m_dir.Read("real/test.ini"), before);

  // Given the link's path, the clean-up follows it as the write did and removes only the ".part"
  // copy. The target, the ".bak" and the link stay.
  RemoveLeftRewrites(m_path);
  EXPECT_FALSE(fs::exists(left[0]));
  EXPECT_EQ(m_dir.Read("real/test.ini"), before);
  EXPECT_EQ(m_dir.Read("real/test.ini.bak"), "a user's copy");
  EXPECT_TRUE(fs::is_symlink(m_path));
}
