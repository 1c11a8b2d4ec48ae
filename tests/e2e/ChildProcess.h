#pragma once
// A program under test, started with its standard input and output on pipes: tests send it
// command lines, wait for the lines it prints, and wait for its end, each within a time-out that
// only bounds a failure.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/Reaper.h"

extern char** environ;

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& workDir = "") {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
  }

  ~ChildProcess() {
    if (m_stdin >= 0) close(m_stdin);
    if (m_pid && !m_exitCode) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0) close(m_stdout);
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid != 0; }
  pid_t Pid() const { return m_pid; }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    (void)!write(m_stdin, text.data(), text.size());
  }

  // The next printed line that starts with prefix (earlier other lines are skipped), without it.
  std::optional<std::string> WaitForLine(const std::string& prefix, int timeoutMs = kReaperMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      std::optional<std::string> line = NextLine(static_cast<int>(std::max<long>(left.count(), 0)));
      if (!line) return std::nullopt;
      if (line->rfind(prefix, 0) == 0) return line->substr(prefix.size());
    }
  }

  // The next printed line, whatever it says; nullopt when none comes within the time-out (0: only
  // a line already printed) or the output has ended.
  std::optional<std::string> NextLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (const size_t end = m_buffer.find('\n'); end != std::string::npos) {
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry{m_stdout, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0)
        return std::nullopt;
      char chunk[512];
      const ssize_t n = read(m_stdout, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      m_buffer.append(chunk, static_cast<size_t>(n));
    }
  }

  // The exit code (128 + signal for a killed program), or nullopt on time-out.
  std::optional<int> WaitForExit(int timeoutMs = kReaperMs) {
    if (m_exitCode) return m_exitCode;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    pollfd entry{fd, POLLIN, 0};
    const bool ended = poll(&entry, 1, timeoutMs) > 0;
    close(fd);
    if (!ended) return std::nullopt;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_exitCode;
  }

 private:
  pid_t m_pid = 0;
  int m_stdin = -1;
  int m_stdout = -1;
  std::string m_buffer;
  std::optional<int> m_exitCode;
};

// Waits for a process that is not our child (the host's pop-up) to end.
inline bool WaitForProcessEnd(pid_t pid, int timeoutMs = kReaperMs) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return true;  // already gone
  pollfd entry{fd, POLLIN, 0};
  const bool ended = poll(&entry, 1, timeoutMs) > 0;
  close(fd);
  return ended;
}
