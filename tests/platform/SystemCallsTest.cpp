/*
 * Checks several smaller Win32-style calls on this platform: resources embedded in the test
 * binary, the icon a window publishes to the X server, DPI awareness, the command line, waiting on
 * another process, and COM start-up. The icon test needs a display through XClient. DPI awareness
 * is checked in a fresh process because setting it lasts for the whole process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "support/FreshProcess.h"
#include "support/XClient.h"
#include "win32/Com.h"
#include "win32/CommandLine.h"
#include "win32/Handle.h"
#include "win32/Module.h"
#include "win32/Process.h"
#include "win32/Resources.h"
#include "win32/Window.h"

namespace {

TEST(ResourcesTest, FindsEmbeddedBytesByTypeAndId) {
  // A resource is found by numeric id and type name. The 15 bytes include a zero, so only the size
  // bounds the data.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(5), u"sample");
  ASSERT_NE(found, nullptr) << "types match without case";
  const DWORD size = SizeofResource(nullptr, found);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_EQ(size, 15u);
  EXPECT_EQ(std::string(bytes, size), std::string("embedded\0bytes\n", 15));

  // A wrong id, a wrong type or null handles give nothing.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(6), u"SAMPLE"), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(5), u"SKIN"), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST(ResourcesTest, TheIconResourceBecomesTheWindowIcon) {
  XClient x;
  ASSERT_DISPLAY(x);
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(TRADELARK_ICON_RESOURCE_ID));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(TRADELARK_ICON_RESOURCE_ID)), icon)
      << "loaded once";
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(TRADELARK_ICON_RESOURCE_ID + 1)), nullptr);

  static const WNDCLASSW wc{0, &DefWindowProcW, nullptr, nullptr, u"IconTest"};
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"IconTest", u"", 0, 0, 0, 40, 40, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, 0u);
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  MSG msg{};
  // Pumps messages without removing them, up to 20 times, stopping once _NET_WM_ICON shows on the
  // window.
  for (int i = 0; i < 20 && !x.HasProperty(hwnd, "_NET_WM_ICON"); ++i)
    PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(x.HasProperty(hwnd, "_NET_WM_ICON"));
  DestroyWindow(hwnd);
}

TEST(User32Test, DpiAwarenessIsOffUntilSet) {
  HMODULE user32 = GetModuleHandleW(u"user32.dll");
  ASSERT_NE(user32, nullptr);
  auto isAware = reinterpret_cast<BOOL (*)()>(GetProcAddress(user32, "IsProcessDPIAware"));
  auto setAware = reinterpret_cast<BOOL (*)()>(GetProcAddress(user32, "SetProcessDPIAware"));
  ASSERT_NE(isAware, nullptr);
  ASSERT_NE(setAware, nullptr);
  // Awareness is the process's for good, as on Windows.
  InAFreshProcess([&] {
    EXPECT_FALSE(isAware());
    EXPECT_TRUE(setAware());
    EXPECT_TRUE(isAware());
  });
}

TEST(CommandLineTest, IsTheArgumentsJoinedByBlanks) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(in, first, '\0');
  const std::string line = GetCommandLineA();
  // The line starts with argv[0] as /proc/self/cmdline gives it, holds no zero and has no trailing
  // blank.
  EXPECT_EQ(line.rfind(first, 0), 0u);
  EXPECT_EQ(line.find('\0'), std::string::npos);
  EXPECT_NE(line.back(), ' ');
}

TEST(ProcessTest, WaitsForAnotherProcessToEnd) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[1]);
    char byte;
    (void)!read(pipeFds[0], &byte, 1);  // ends when the parent closes its end
    _exit(0);
  }
  close(pipeFds[0]);
  // The child blocks on the pipe, so a zero timeout must find it running. Closing the write end
  // lets it exit, and the infinite wait then returns.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_VM_READ, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
  close(pipeFds[1]);
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(process));
  waitpid(child, nullptr, 0);

  // Pid 0 and a pid with no process give null, and a null handle makes the wait fail.
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x3FFFFFFF), nullptr) << "no such process";
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(ComTest, InitialisesWithoutDoingAnything) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

}  // namespace
