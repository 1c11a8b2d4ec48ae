#include "ProcessUse.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "Polling.h"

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

double ThreadCpuMs(pid_t pid, pid_t tid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may hold blanks: the fields are counted from its end, the state
  // being the third field and utime and stime the 14th and 15th.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  for (int number = 3; number < 14 && fields >> field; ++number) {
  }
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return 0;
  return static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::size_t ThreadWaits(pid_t pid, pid_t tid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoul(line.substr(24));
  return 0;
}

bool AwaitLoopWaits(pid_t pid, std::size_t times, int timeoutMs) {
  const std::size_t from = ThreadWaits(pid, pid);
  std::size_t now = from;
  // A process that has ended never waits again: that fails at once.
  return WaitUntil([&] { return (now = ThreadWaits(pid, pid)) == 0 || now >= from + times; },
                   timeoutMs) &&
         now != 0;
}
