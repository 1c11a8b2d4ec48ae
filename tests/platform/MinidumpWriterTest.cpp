/*
 * Tests the minidump writer by parsing its output with the test reader. A dump of the calling
 * thread carries process facts, the thread's stack with a marker from this frame, and memory
 * around the instruction pointer. Loaded images carry build ids, and a given context and exception
 * record come through. A stack pointer with nothing behind it yields no memory. MiniDumpWriteDump,
 * reached through DbgHelp.dll, writes a file that parses.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dbghelp/DbgHelp.h"
#include "dbghelp/MinidumpWriter.h"
#include "support/MinidumpReader.h"
#include "win32/Files.h"
#include "win32/Handle.h"
#include "win32/Module.h"

namespace {

std::string OwnExecutable() {
  char path[PATH_MAX] = {};
  // readlink writes no terminator and returns the byte count, or -1 on failure, which gives an
  // empty string; one byte of the buffer is left spare.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The kernel thread id, which is the id the dump is expected to give its threads.
pid_t OwnThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

TEST(MinidumpWriter, DescribesTheCallingThreadAndProcess) {
  // A pattern in this frame must show up in the thread's stack memory.
  char marker[16];
  // Sixteen bytes: the fifteen visible characters and the terminating NUL.
  std::memcpy(marker, "stack-marker-42", 16);
  // Kept in memory, and the store kept, though nothing here reads it.
  asm volatile("" : : "r"(marker) : "memory");

  MinidumpReader dump;
  // With no options, the writer describes the calling thread and records no exception.
  ASSERT_TRUE(dump.Parse(BuildMinidump({})));
  EXPECT_EQ(dump.processorArchitecture, 9);  // AMD64
  EXPECT_EQ(dump.platformId, 0x8201u);       // Linux
  EXPECT_EQ(dump.processId, static_cast<std::uint32_t>(getpid()));
  EXPECT_FALSE(dump.exception.has_value());
  for (std::uint32_t linuxStream : {0x47670004u, 0x47670009u})
    EXPECT_TRUE(dump.HasStream(linuxStream));
  EXPECT_NE(dump.Stream(0x47670009).find(OwnExecutable()), std::string::npos);

  ASSERT_EQ(dump.threads.size(), 1u);
  const auto& thread = dump.threads[0];
  EXPECT_EQ(thread.id, static_cast<std::uint32_t>(OwnThread()));
  ASSERT_EQ(thread.context.size(), 1232u);
  EXPECT_EQ(ContextRegister(thread.context, 48) & 0xffffffff, 0x0010000fu);
  const std::uint64_t rsp = ContextRegister(thread.context, kContextRsp);
  // The captured stack range must contain the stack pointer from the thread's context.
  EXPECT_GE(rsp, thread.stackStart);
  EXPECT_LT(rsp, thread.stackStart + thread.stack.size());
  EXPECT_NE(thread.stack.find("stack-marker-42"), std::string::npos);

  // The stack and the code around the instruction pointer are in the memory list.
  const std::uint64_t rip = ContextRegister(thread.context, kContextRip);
  bool stackListed = false, codeListed = false;
  for (const auto& block : dump.memory) {
    // The flags accumulate with |=, so any single block can satisfy each check.
    stackListed |= block.start == thread.stackStart && block.bytes == thread.stack;
    codeListed |= rip >= block.start && rip < block.start + block.bytes.size();
  }
  EXPECT_TRUE(stackListed);
  EXPECT_TRUE(codeListed);
}

TEST(MinidumpWriter, ListsLoadedImagesWithBuildIds) {
  MinidumpReader dump;
  ASSERT_TRUE(dump.Parse(BuildMinidump({})));
  const std::string self = OwnExecutable();
  bool sawSelf = false, sawLibc = false;
  for (const auto& module : dump.modules) {
    if (module.name == self) {
      sawSelf = true;
      // Signature "BpEL", then the 20-byte GNU build id the linker wrote.
      ASSERT_EQ(module.cvRecord.size(), 24u);
      EXPECT_EQ(module.cvRecord.substr(0, 4), "LEpB");
      EXPECT_GT(module.size, 0u);
    }
    sawLibc |= module.name.find("libc.so") != std::string::npos && module.cvRecord.size() > 4;
  }
  EXPECT_TRUE(sawSelf);
  EXPECT_TRUE(sawLibc);
}

TEST(MinidumpWriter, CarriesTheExceptionAndTheGivenContext) {
  ucontext_t context;
  getcontext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = SIGSEGV;
  record.ExceptionFlags = SEGV_MAPERR;
  record.ExceptionAddress = reinterpret_cast<void*>(0x10);

  MinidumpReader dump;
  // The options give the thread, the context to record for it, and the exception record.
  ASSERT_TRUE(dump.Parse(BuildMinidump({OwnThread(), &context, &record})));
  ASSERT_TRUE(dump.exception.has_value());
  EXPECT_EQ(dump.exception->threadId, static_cast<std::uint32_t>(OwnThread()));
  EXPECT_EQ(dump.exception->code, static_cast<std::uint32_t>(SIGSEGV));
  EXPECT_EQ(dump.exception->flags, static_cast<std::uint32_t>(SEGV_MAPERR));
  EXPECT_EQ(dump.exception->address, 0x10u);
  ASSERT_EQ(dump.threads.size(), 1u);
  // The given context is recorded both as the exception's context and as the thread's.
  EXPECT_EQ(dump.exception->context, dump.threads[0].context);
  EXPECT_EQ(ContextRegister(dump.threads[0].context, kContextRip),
            static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RIP]));
}

TEST(MinidumpWriter, SurvivesAStackPointerIntoNothing) {
  ucontext_t context;
  getcontext(&context);
  // The stack and instruction pointers are moved to low addresses; the writer still emits the
  // thread, with an empty stack and no memory blocks.
  context.uc_mcontext.gregs[REG_RSP] = 0x1000;
  context.uc_mcontext.gregs[REG_RIP] = 0x2000;
  MinidumpReader dump;
  ASSERT_TRUE(dump.Parse(BuildMinidump({OwnThread(), &context, nullptr})));
  ASSERT_EQ(dump.threads.size(), 1u);
  EXPECT_TRUE(dump.threads[0].stack.empty());
  EXPECT_TRUE(dump.memory.empty());
}

TEST(MinidumpWriter, IsReachedThroughDbgHelpAndWritesTheFile) {
  // Loaded by name as an application would load it, so the writer is reached through
  // GetProcAddress.
  HMODULE dbgHelp = LoadLibraryW(u"DbgHelp.dll");
  ASSERT_NE(dbgHelp, nullptr);
  auto write = reinterpret_cast<MINIDUMPWRITEDUMP>(GetProcAddress(dbgHelp, "MiniDumpWriteDump"));
  ASSERT_NE(write, nullptr);

  const std::string path =
      (std::filesystem::temp_directory_path() / ("dbghelp-" + std::to_string(getpid()) + ".dmp"))
          .string();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A process id other than this process's makes the call fail.
  EXPECT_FALSE(write(nullptr, static_cast<DWORD>(getpid()) + 1, file, MiniDumpNormal, nullptr,
                     nullptr, nullptr));
  ucontext_t context;
  getcontext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = SIGBUS;
  EXCEPTION_POINTERS pointers{&record, &context};
  // The thread id here is 0, yet the dump names the calling thread, as the check below expects.
  MINIDUMP_EXCEPTION_INFORMATION info{0, &pointers, FALSE};
  EXPECT_TRUE(
      write(nullptr, static_cast<DWORD>(getpid()), file, MiniDumpNormal, &info, nullptr, nullptr));
  CloseHandle(file);
  FreeLibrary(dbgHelp);

  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The bytes are already in memory, so the temporary file is removed before parsing.
  std::remove(path.c_str());
  MinidumpReader dump;
  ASSERT_TRUE(dump.Parse(bytes.str()));
  ASSERT_TRUE(dump.exception.has_value());
  EXPECT_EQ(dump.exception->code, static_cast<std::uint32_t>(SIGBUS));
  EXPECT_EQ(dump.exception->threadId, static_cast<std::uint32_t>(OwnThread()));
}

}  // namespace
