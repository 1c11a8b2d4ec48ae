/*
 * Tests the file functions shaped like Win32 over POSIX files: create, open, write, seek and
 * truncate through handles, and append-only handles. It covers names that stand for FIFOs,
 * sockets, devices, folders or links, and bad handles. It also covers folder creation and
 * deletion, attributes that mark links without following them, and pattern searches that ignore
 * case. Each test works in its own TempExeFolder and checks both INVALID_HANDLE_VALUE and the
 * GetLastError code a caller relies on.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/FifoReaper.h"
#include "support/TempExeFolder.h"
#include "win32/Files.h"
#include "win32/FindFile.h"
#include "win32/Handle.h"
#include "win32/LastError.h"

namespace {

// Asserts the write succeeded and that every byte went out. An ASSERT here returns only from this
// helper, so the calling test carries on.
void Write(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(written, bytes.size());
}

}  // namespace

TEST(FilesTest, CreatesWritesSeeksAndKeepsExistingContent) {
  TempExeFolder dir;
  const std::string path = dir.File("a.txt");
  // An empty wide name opens nothing, even with OPEN_ALWAYS.
  HANDLE file = CreateFileW(u"", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);

  file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Write(file, "hello");
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_FALSE(CloseHandle(file));  // a handle closes once

  const std::u16string wide(path.begin(), path.end());
  file =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // OPEN_ALWAYS keeps the five bytes already written, so moving to the end returns 5. Appending
  // six more bytes brings the size to 11.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 5u);
  Write(file, " world");
  EXPECT_EQ(GetFileSize(file, nullptr), 11u);
  CloseHandle(file);
  EXPECT_EQ(dir.Read("a.txt"), "hello world");

  // CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS, and OPEN_EXISTING on a missing
  // file fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(
      CreateFileA(dir.File("none").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[16] = {};
  DWORD read = 0;
  // The 16-byte buffer is larger than the file, so the read stops at the 11 bytes present.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "hello world");
  CloseHandle(file);

  // CREATE_ALWAYS truncates the existing file to empty.
  file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(file);
  EXPECT_EQ(dir.Read("a.txt"), "");
}

TEST(FilesTest, AppendingHandlesWriteAtTheEndWhateverThePointer) {
  TempExeFolder dir;
  // Both handles use FILE_APPEND_DATA, so each write goes to the current end. The interleaved
  // writes land in call order and do not overwrite each other at offset 0.
  HANDLE first =
      CreateFileA(dir.File("log").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  HANDLE second =
      CreateFileA(dir.File("log").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  Write(first, "one\n");
  Write(second, "two\n");
  Write(first, "three\n");
  CloseHandle(first);
  CloseHandle(second);
  EXPECT_EQ(dir.Read("log"), "one\ntwo\nthree\n");
}

// What stands under a name the program opens for its data, and how an open of it ends.
struct OddName {
  // The label that SCOPED_TRACE prints for failures in this case.
  const char* what;
  // Makes it at path; descriptors it keeps open (a FIFO's reader, a bound socket) go to held.
  void (*make)(const std::string& path, std::vector<int>& held);
  DWORD error;  // ERROR_SUCCESS: it opens, and reads and appends reach the file
};

void MakeFifo(const std::string& path, std::vector<int>&) {
  // Only the FIFO is made, and no end of it is opened, so held is left empty.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

// Every name that is not a regular file, or a link to one, must be refused with its listed error.
// FIFOs, sockets and device links give ERROR_BAD_FILE_TYPE, and a folder gives
// ERROR_ACCESS_DENIED.
const OddName kOddNames[] = {
    {"a FIFO", MakeFifo, ERROR_BAD_FILE_TYPE},
    // With a reader, an open for writing would find its other end at once.
    {"a FIFO with a reader",
     [](const std::string& path, std::vector<int>& held) {
       MakeFifo(path, held);
       // Non-blocking, so that making the case does not itself wait for a writer.
       held.push_back(open(path.c_str(), O_RDONLY | O_NONBLOCK));
     },
     ERROR_BAD_FILE_TYPE},
    {"a socket",
     [](const std::string& path, std::vector<int>& held) {
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       held.push_back(fd);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       // The copy stops one short of the field and the address was zeroed, so the path stays
       // terminated.
       std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
       ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
       ASSERT_EQ(listen(fd, 1), 0);
     },
     ERROR_BAD_FILE_TYPE},
    // A character device holds no data: reading /dev/zero would never end, /dev/null drops it.
    {"a link to a device",
     [](const std::string& path, std::vector<int>&) {
       ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
     },
     ERROR_BAD_FILE_TYPE},
    {"a link to a FIFO",
     [](const std::string& path, std::vector<int>& held) {
       // The FIFO sits under a second name so that the tested name can be a link to it.
       MakeFifo(path + ".fifo", held);
       ASSERT_EQ(symlink((path + ".fifo").c_str(), path.c_str()), 0);
     },
     ERROR_BAD_FILE_TYPE},
    {"a folder",
     [](const std::string& path, std::vector<int>&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
     ERROR_ACCESS_DENIED},
    {"a file",
     [](const std::string& path, std::vector<int>&) {
       // Creates an empty regular file and closes it at once.
       ASSERT_EQ(close(open(path.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
     },
     ERROR_SUCCESS},
    {"a link to a file",
     [](const std::string& path, std::vector<int>&) {
       ASSERT_EQ(close(open((path + ".target").c_str(), O_WRONLY | O_CREAT, 0600)), 0);
       ASSERT_EQ(symlink((path + ".target").c_str(), path.c_str()), 0);
     },
     ERROR_SUCCESS},
};

TEST(FilesTest, ANameThatGivesNoFileIsRefusedAtOnceForReadingAndForAppending) {
  for (const OddName& c : kOddNames) {
    SCOPED_TRACE(c.what);
    TempExeFolder dir;
    const std::string path = dir.File("kiki.log");
    std::vector<int> held;
    c.make(path, held);
    // Each name is opened twice, for reading with OPEN_EXISTING and for appending with
    // OPEN_ALWAYS.
    for (const DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS}) {
      const DWORD access = disposition == OPEN_EXISTING ? GENERIC_READ : FILE_APPEND_DATA;
      HANDLE file = INVALID_HANDLE_VALUE;
      DWORD error = ERROR_SUCCESS;
      // The open runs inside ReturnsBesideFifo, and a false result is reported as the open
      // waiting.
      EXPECT_TRUE(ReturnsBesideFifo(path, [&] {
        file = CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, 0, nullptr);
        // The error is taken inside the lambda, straight after the open, before later calls can
        // change it.
        error = GetLastError();
      })) << "the open waits";
      // Refused cases need an invalid handle and the listed error for both dispositions.
      if (c.error != ERROR_SUCCESS) {
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << "disposition " << disposition;
        EXPECT_EQ(error, c.error) << "disposition " << disposition;
        continue;
      }
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << "disposition " << disposition;
      if (disposition == OPEN_ALWAYS) {
        Write(file, "appended");
      } else {
        char byte = 0;
        // The file is empty, so the read succeeds with 0 bytes. Starting read at 1 shows the call
        // really set it.
        DWORD read = 1;
        EXPECT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
        EXPECT_EQ(read, 0u);
      }
      CloseHandle(file);
    }
    // Only the appending pass wrote, so the file holds exactly "appended". For the link case it is
    // read through the link's name, showing the write reached the target.
    if (c.error == ERROR_SUCCESS) {
      EXPECT_EQ(dir.Read("kiki.log"), "appended");
    }
    // Descriptors kept open for the case are closed at the end of each iteration.
    for (const int fd : held) close(fd);
  }
}

TEST(FilesTest, RejectsHandlesThatAreNotFiles) {
  // A pointer to an ordinary int is no handle. WriteFile fails with ERROR_INVALID_HANDLE and still
  // resets written to 0.
  int notAHandle = 0;
  DWORD written = 7;
  EXPECT_FALSE(WriteFile(&notAHandle, "x", 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, nullptr, nullptr));
  // A null handle cannot be moved, and an invalid one cannot be closed.
  EXPECT_EQ(SetFilePointer(nullptr, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(FilesTest, DirectoriesExistenceAndDeletion) {
  TempExeFolder dir;
  const std::string sub = dir.File("sub");
  EXPECT_FALSE(PathFileExistsA(sub.c_str()));
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_TRUE(PathFileExistsA(sub.c_str()));
  // Creating a folder that exists fails with ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(DeleteFileA(sub.c_str()));  // a folder is no file

  dir.Write("f", "x");
  const std::string f = dir.File("f");
  EXPECT_TRUE(PathFileExistsW(std::u16string(f.begin(), f.end()).c_str()));
  EXPECT_TRUE(DeleteFileW(std::u16string(f.begin(), f.end()).c_str()));
  EXPECT_FALSE(PathFileExistsA(f.c_str()));
  // A second delete finds nothing and reports ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(DeleteFileA(f.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Links are told apart from what they name, so that a caller can refuse to follow them.
TEST(FilesTest, AttributesMarkLinksWithoutFollowingThem) {
  TempExeFolder dir;
  dir.Write("file", "x");
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("file", dir.File("to-file").c_str()), 0);
  ASSERT_EQ(symlink("folder", dir.File("to-folder").c_str()), 0);
  ASSERT_EQ(symlink("nothing", dir.File("dangling").c_str()), 0);
  // A regular file reports FILE_ATTRIBUTE_ARCHIVE. A link adds FILE_ATTRIBUTE_REPARSE_POINT to the
  // kind of its target, and a dangling link reads as a file-kind link.
  const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"file", FILE_ATTRIBUTE_ARCHIVE},
      {"folder", FILE_ATTRIBUTE_DIRECTORY},
      {"to-file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
      {"to-folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"dangling", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileAttributesA(dir.File(c.name).c_str()), c.attributes) << c.name;
    const std::string path = dir.File(c.name);
    EXPECT_EQ(GetFileAttributesW(std::u16string(path.begin(), path.end()).c_str()), c.attributes)
        << c.name;
  }
  // A name that does not exist gives INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesA(dir.File("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  std::map<std::string, DWORD> found;
  WIN32_FIND_DATAA data;
  // A search lists links with the same attributes as GetFileAttributes, but leaves out the
  // dangling one.
  HANDLE search = FindFirstFileA(dir.File("*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    found[data.cFileName] = data.dwFileAttributes;
  } while (FindNextFileA(search, &data));
  FindClose(search);
  EXPECT_EQ(found.count("dangling"), 0u) << "a link to nothing is not listed";
  for (const auto& c : cases) {
    // operator[] would insert a zero entry for a missing name, so the dangling case is skipped
    // here.
    if (std::string(c.name) == "dangling") continue;
    EXPECT_EQ(found[c.name], c.attributes) << c.name;
  }
}

TEST(FilesTest, FindsEntriesByPatternWithoutCase) {
  TempExeFolder dir;
  // "*.dmp" matches without regard to case, so TWO.DMP and the UTF-8 name are found and three.txt
  // is not.
  dir.Write("one.dmp", "12345");
  dir.Write("TWO.DMP", "");
  dir.Write("three.txt", "");
  dir.Write("\xE4\xB8\xAD.dmp", "");

  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(dir.File("*.dmp").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::set<std::string> names;
  do {
    names.insert(data.cFileName);
    if (std::string(data.cFileName) == "one.dmp") {
      EXPECT_EQ(data.nFileSizeLow, 5u);
      EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
  } while (FindNextFileA(search, &data));
  // The loop ends when FindNextFileA fails, which leaves ERROR_NO_MORE_FILES.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(search));
  EXPECT_EQ(names, (std::set<std::string>{"one.dmp", "TWO.DMP", "\xE4\xB8\xAD.dmp"}));

  const std::string all = dir.File("*.*");
  WIN32_FIND_DATAW wide;
  // "*.*" matches every entry, including . and .., and the wide search returns the UTF-8 name as
  // UTF-16.
  search = FindFirstFileW(std::u16string(all.begin(), all.end()).c_str(), &wide);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The first entry comes from FindFirstFileW, so it seeds the set before the loop reads the rest.
  std::set<std::u16string> wideNames{wide.cFileName};
  while (FindNextFileW(search, &wide)) wideNames.insert(wide.cFileName);
  FindClose(search);
  EXPECT_EQ(wideNames, (std::set<std::u16string>{u".", u"..", u"one.dmp", u"TWO.DMP", u"three.txt",
                                                 u"\u4E2D.dmp"}));

  // A pattern with no match and a missing folder both give INVALID_HANDLE_VALUE, and FindClose
  // refuses an invalid handle.
  EXPECT_EQ(FindFirstFileA(dir.File("*.zip").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(dir.File("missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}
