/*
 * Sends debug text to standard error; wide text goes through FileSystemPath first.
 */
#include "DebugOutput.h"

#include <unistd.h>

#include <cstring>

#include "PathText.h"

namespace {

void WriteAll(const char* text, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(STDERR_FILENO, text, n);
    // Stops at the first failed or empty write, and whatever remains is dropped.
    if (done <= 0) return;
    text += done;
    n -= static_cast<size_t>(done);
  }
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (text != nullptr) WriteAll(text, std::strlen(text));
}

void OutputDebugStringW(LPCWSTR text) {
  const std::string utf8 = FileSystemPath(text);
  WriteAll(utf8.data(), utf8.size());
}
