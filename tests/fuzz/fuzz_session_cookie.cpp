// The session cookie text on arbitrary cookie lines of a reply: building it never faults, no line
// break gets into the text, and a session cookie set first leads the text whatever follows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SessionCookie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (SessionCookieText(lines).find('\n') != std::string::npos) std::abort();

  lines.insert(lines.begin(), "127.0.0.1\tFALSE\t/\tFALSE\t0\tkoa:sess\tS");
  const std::string cookie = SessionCookieText(lines);
  if (!cookie.starts_with("koa:sess=S") ||
      (cookie.size() > 10 && !cookie.starts_with("koa:sess=S; ")))
    std::abort();
  return 0;
}
