/*
 * Copies text byte by byte, turning each space, control byte, DEL, '#' or byte listed in extra
 * into %XX in upper-case hex, so a space becomes %20.
 */
#include "UrlText.h"

#include <cstdio>
#include <cstring>

std::string EscapeUrlBreakers(const std::string& text, const char* extra) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // A zero byte is caught by c <= 0x20 before strchr runs, which would otherwise also match
    // extra's own terminator.
    bool breaks = c <= 0x20 || c == 0x7f || c == '#' || std::strchr(extra, c) != nullptr;
    if (!breaks) {
      out += static_cast<char>(c);
      continue;
    }
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    out += escaped;
  }
  return out;
}
