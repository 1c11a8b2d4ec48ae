/*
 * Keeps every line the child prints in m_lines, in order, and only ever appends to it. An index
 * returned by Mark therefore stays valid for the life of the log. Each method first drains the
 * lines already printed with a zero wait, then scans from the given index.
 */
#include "LineLog.h"

#include <chrono>

void LineLog::ReadPrinted() {
  while (std::optional<std::string> line = m_process.NextLine(0)) m_lines.push_back(*line);
}

std::size_t LineLog::Mark() {
  ReadPrinted();
  return m_lines.size();
}

const std::vector<std::string>& LineLog::Lines() {
  ReadPrinted();
  return m_lines;
}

std::optional<std::string> LineLog::WaitFor(const std::string& text, std::size_t from,
                                            int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  ReadPrinted();
  // Lines already read are scanned first. Then each newly arriving line is appended and checked,
  // waiting only for the time left before the deadline.
  for (std::size_t next = from;;) {
    for (; next < m_lines.size(); ++next)
      if (m_lines[next].find(text) != std::string::npos) return m_lines[next];
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::optional<std::string> line = m_process.NextLine(static_cast<int>(left.count()));
    // No line within the remaining time, or the end of output, ends the wait without a match.
    if (!line) return std::nullopt;
    m_lines.push_back(*line);
  }
}

int LineLog::Count(const std::string& text, std::size_t from) {
  ReadPrinted();
  int count = 0;
  // The bool adds 1 for each line that contains the text.
  for (std::size_t i = from; i < m_lines.size(); ++i)
    count += m_lines[i].find(text) != std::string::npos;
  return count;
}
