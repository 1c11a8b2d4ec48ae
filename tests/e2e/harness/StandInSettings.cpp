#include "StandInSettings.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

StandInSettings::StandInSettings() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tradelark-standins-XXXXXX.ini").string();
  // The 4 names the ".ini" suffix that mkstemps leaves in place while it replaces the XXXXXX
  // before it.
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) return;
  // The ports come on the servers' command line.
  const std::string text = std::string("[Settings]\nApiBase=http://127.0.0.1") + kApiPath +
                           "\nWxAppId=" + kAppId + "\nLoginSignKey=" + kSignKey + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  // A partly written file is removed, so Path() is either empty or names a complete file.
  if (written)
    m_path = pattern;
  else
    std::remove(pattern.c_str());
}

StandInSettings::~StandInSettings() {
  if (!m_path.empty()) std::remove(m_path.c_str());
}
