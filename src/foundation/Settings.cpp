/*
 * Reads one key of section Settings from settings.ini on every call, with nothing cached. Each key
 * that comes back empty is logged only once per process.
 */
#include "foundation/Settings.h"

#include <mutex>
#include <set>

#include "foundation/InstallFolders.h"
#include "foundation/Log.h"
#include "win32/Profile.h"

namespace {

constexpr DWORD kValueCapacity = 4096;

void LogMissingOnce(const std::string& key, const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard lock(mutex);
    // Only the first insert of a key goes on to log, and the log line is written outside the lock.
    if (!logged.insert(key).second) return;
  }
  WriteLog(2, "setting %s is missing in %s", key.c_str(), path.c_str());
}

}  // namespace

std::string Settings::FilePath() { return GetExeFolderA() + "settings.ini"; }

std::string Settings::Get(const char* key) {
  const std::string path = FilePath();
  std::string value(kValueCapacity, '\0');
  value.resize(
      GetPrivateProfileStringA("Settings", key, "", value.data(), kValueCapacity, path.c_str()));
  if (value.empty()) LogMissingOnce(key, path);
  return value;
}
