#pragma once
// The [Settings] section of the installation's settings.ini, the same file the program reads,
// so that both sides share the hosts, the application id and the login signing key.

#include <map>
#include <optional>
#include <string>

class SettingsFile {
 public:
  // nullopt when the file cannot be read.
  static std::optional<SettingsFile> Load(const std::string& path);

  // The trimmed value; "" when the key is missing. Keys match without case.
  std::string Get(const std::string& key) const;

 private:
  std::map<std::string, std::string> m_values;  // lower-case key -> value
};

// The port of "host:port" or of "http://host:port/path"; fallback when none is written.
int PortOf(const std::string& hostOrUrl, int fallback);
// The path of "http://host:port/path" without a trailing slash ("" for none).
std::string PathOf(const std::string& url);
