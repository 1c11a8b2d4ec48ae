#pragma once
// Every line a program under test prints, kept in order: tests mark where they are and wait for a
// line that comes after the mark, within a time-out that only bounds a failure.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "../ChildProcess.h"
#include "support/Reaper.h"

class LineLog {
 public:
  explicit LineLog(ChildProcess& process) : m_process(process) {}

  // The number of lines read so far; a later WaitFor from this mark sees only newer lines.
  std::size_t Mark();
  // The first line at or after the mark that contains text.
  std::optional<std::string> WaitFor(const std::string& text, std::size_t from = 0,
                                     int timeoutMs = kReaperMs);
  // How many lines at or after the mark contain text, of those printed until now.
  int Count(const std::string& text, std::size_t from = 0);
  const std::vector<std::string>& Lines();

 private:
  void ReadPrinted();

  ChildProcess& m_process;
  std::vector<std::string> m_lines;
};
