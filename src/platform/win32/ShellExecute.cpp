#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "Shell.h"
#include "Threads.h"

extern char** environ;

namespace {

constexpr char kOpener[] = "xdg-open";
// What Win32 gives for a started program: any value above 32.
constexpr LONG_PTR kStarted = 42;

HINSTANCE Result(LONG_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

LONG_PTR SpawnErrorResult(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return SE_ERR_FNF;
    case EACCES:
    case EPERM:
      return SE_ERR_ACCESSDENIED;
    default:
      return SE_ERR_OOM;
  }
}

// An http or https link with a host. Nothing else reaches the opener: an option ("--help",
// "-e"), a local file or another scheme would make xdg-open do something other than show a page.
bool IsWebLink(const char* file) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::size_t length = std::strlen(scheme);
    if (strncasecmp(file, scheme, length) == 0 && file[length] != '\0' && file[length] != '/')
      return true;
  }
  return false;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int) {
  if (operation && std::strcmp(operation, "open") != 0) return Result(SE_ERR_NOASSOC);
  if (!file || !IsWebLink(file)) return Result(SE_ERR_NOASSOC);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return Result(SE_ERR_OOM);
  // A session of its own: the opener outlives the program and takes no signal of its group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char opener[sizeof kOpener];
  std::memcpy(opener, kOpener, sizeof kOpener);
  std::string url(file);
  char* argv[] = {opener, url.data(), nullptr};
  pid_t child = 0;
  const int error = posix_spawnp(&child, kOpener, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return Result(SpawnErrorResult(error));
  // Nobody waits for the opener; a detached reaper keeps it from lingering as a zombie (without
  // a thread to spare it lingers until the program ends, which is all the harm).
  std::function<void()> reap = [child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  };
  StartDetachedThread(reap, "opener-reaper");
  return Result(kStarted);
}
