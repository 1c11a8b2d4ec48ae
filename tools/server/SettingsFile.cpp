/*
 * Reads only the key=value lines under a [Settings] header into a map, and splits host and URL
 * texts into their port and path. Load and Get agree on case by lowering keys both when storing
 * and when looking up.
 */
#include "SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string HostPart(const std::string& hostOrUrl) {
  std::string rest = hostOrUrl;
  if (const auto scheme = rest.find("://"); scheme != std::string::npos)
    rest = rest.substr(scheme + 3);
  return rest.substr(0, rest.find('/'));
}

}  // namespace

std::optional<SettingsFile> SettingsFile::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  SettingsFile settings;
  bool inSettings = false;
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // Any section header switches reading on or off, so keys from other sections are skipped.
    if (line.front() == '[') {
      inSettings = Lower(line) == "[settings]";
      continue;
    }
    // Lines without '=' are ignored, and a repeated key keeps its last value.
    const auto equals = line.find('=');
    if (inSettings && equals != std::string::npos)
      settings.m_values[Lower(Trim(line.substr(0, equals)))] = Trim(line.substr(equals + 1));
  }
  return settings;
}

std::string SettingsFile::Get(const std::string& key) const {
  const auto found = m_values.find(Lower(key));
  return found == m_values.end() ? "" : found->second;
}

int PortOf(const std::string& hostOrUrl, int fallback) {
  const std::string host = HostPart(hostOrUrl);
  // The path has already been cut off, so only a colon in the host part counts.
  const auto colon = host.rfind(':');
  if (colon == std::string::npos) return fallback;
  const std::string digits = host.substr(colon + 1);
  // Allowing at most five digits keeps stoi from overflowing. "host:99999" passes this check, but
  // it exceeds 65535 and gets the fallback.
  if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
    return fallback;
  const int port = std::stoi(digits);
  return port <= 65535 ? port : fallback;
}

std::string PathOf(const std::string& url) {
  std::string rest = url;
  if (const auto scheme = rest.find("://"); scheme != std::string::npos)
    rest = rest.substr(scheme + 3);
  const auto slash = rest.find('/');
  if (slash == std::string::npos) return "";
  std::string path = rest.substr(slash);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}
