/*
 * Reads /proc/self/cmdline once, on first call, and turns its zero separators into blanks.
 */
#include "CommandLine.h"

#include <fstream>
#include <iterator>
#include <string>

LPSTR GetCommandLineA() {
  static std::string line = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    for (char& c : raw) {
      if (c == '\0') c = ' ';
    }
    return raw;
  }();
  return line.data();
}
