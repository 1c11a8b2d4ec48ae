/*
 * Starts a private Xvfb server, learns its display number and points this process's environment at
 * it, so that every program started afterwards draws there. The constructor spawns Xvfb, reads the
 * number it reports through a pipe and sets DISPLAY along with a few GTK variables. The destructor
 * stops the server and puts back the earlier DISPLAY.
 */
#include "PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

constexpr int kDisplayFd = 3;  // where Xvfb writes its display number once it accepts clients
constexpr int kStartTimeoutMs = 60000;  // a reaper only: a loaded machine starts it late

}  // namespace

PrivateDisplay::PrivateDisplay(int width, int height) {
  int fds[2];
  // The pipe is close-on-exec so that neither end stays open in Xvfb except the copy moved to
  // descriptor 3. On failure m_name stays empty and Started() is false.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(kDisplayFd);
  std::vector<std::string> argv = {"Xvfb", "-displayfd", fd,          "-screen", "0",
                                   screen, "-noreset",   "-nolisten", "tcp"};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on descriptor 3, so Xvfb keeps the write end there; its own output
  // goes to /dev/null.
  posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args.data(), environ) != 0) m_pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  // Only Xvfb now holds the write end, so if it dies before writing, read returns 0 and the loop
  // ends instead of waiting for the time-out.
  close(fds[1]);

  std::string number;
  pollfd entry{fds[0], POLLIN, 0};
  // Reads until the newline that ends the number; for example "5\n" later makes the name ":5".
  while (m_pid && poll(&entry, 1, kStartTimeoutMs) > 0) {
    char chunk[16];
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    number.append(chunk, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  // Without a full line the display is treated as not started; the destructor still stops any Xvfb
  // that was spawned.
  if (number.find('\n') == std::string::npos) return;
  m_name = ":" + number.substr(0, number.find('\n'));
  if (const char* previous = std::getenv("DISPLAY")) m_previousDisplay = previous;
  // GDK_BACKEND, GDK_GL and NO_AT_BRIDGE keep GTK programs on X11, without GL and without the
  // accessibility bus.
  setenv("DISPLAY", m_name.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GDK_GL", "disable", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
}

PrivateDisplay::~PrivateDisplay() {
  if (m_pid) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  // The environment changes only if the constructor reached them, so only then is DISPLAY restored
  // or removed.
  if (m_name.empty()) return;
  if (m_previousDisplay)
    setenv("DISPLAY", m_previousDisplay->c_str(), 1);
  else
    unsetenv("DISPLAY");
}
