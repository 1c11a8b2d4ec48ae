#include "ProcessUse.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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
  // utime and stime are the 14th and 15th fields; the name before them may hold blanks.
  std::ifstream statFile(proc / "stat");
  std::string stat;
  std::getline(statFile, stat);
  const auto nameEnd = stat.rfind(')');
  if (nameEnd != std::string::npos) {
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field) fields >> skipped;
    unsigned long long utime = 0, stime = 0;
    if (fields >> utime >> stime)
      use.cpuSeconds =
          static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return use;
}
