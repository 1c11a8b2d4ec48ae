#include "ProcessUse.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

std::size_t EntriesIn(const std::filesystem::path& folder) {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    ++count;
  return count;
}

}  // namespace

ProcessUse ProcessUseOf(pid_t pid) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  ProcessUse use;
  use.threads = EntriesIn(proc / "task");
  use.descriptors = EntriesIn(proc / "fd");
  std::ifstream status(proc / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) use.residentMiB = std::stod(line.substr(6)) / 1024;
    if (line.rfind("VmHWM:", 0) == 0) use.peakResidentMiB = std::stod(line.substr(6)) / 1024;
  }
  return use;
}
