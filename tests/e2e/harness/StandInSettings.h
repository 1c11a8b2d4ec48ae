#pragma once
// The stand-in servers' own settings.ini, in a temporary file while it lives: the API path, the
// app id and the sign key that the program's settings must agree with, whatever the build's copy
// of tools/settings.ini has been changed to.

#include <string>

class StandInSettings {
 public:
  static constexpr const char* kApiPath = "/linkHarbor";
  static constexpr const char* kAppId = "wxstandin0000000";
  static constexpr const char* kSignKey = "stand-in-signing-key";

  StandInSettings();
  ~StandInSettings();
  StandInSettings(const StandInSettings&) = delete;
  StandInSettings& operator=(const StandInSettings&) = delete;

  // Empty when the file could not be written.
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
