#pragma once
// An X server of one test's own (Xvfb): the program, the host and the pointer clicks of one test
// meet no window of another test that runs at the same time. While it lives, DISPLAY names it,
// so every program the test starts draws there.

#include <sys/types.h>

#include <optional>
#include <string>

class PrivateDisplay {
 public:
  PrivateDisplay(int width, int height);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool Started() const { return !m_name.empty(); }
  // ":N"
  const std::string& Name() const { return m_name; }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = 0;
  std::string m_name;
  std::optional<std::string> m_previousDisplay;
};
