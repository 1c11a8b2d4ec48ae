#pragma once
// A numeric locale whose decimal mark is a comma, for one test: de_DE.UTF-8 or another such
// locale the system has. A system without one (Debian installs only C and C.UTF-8) gets
// de_DE.UTF-8 compiled by localedef, once a process, into a temporary folder that LOCPATH names
// while the locale loads. When neither works, Active() is false and the test skips.

#include <string>

class ScopedCommaLocale {
 public:
  ScopedCommaLocale();
  ~ScopedCommaLocale();
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  bool Active() const { return !m_name.empty(); }
  const std::string& Name() const { return m_name; }

 private:
  std::string m_previous;
  std::string m_name;
};
