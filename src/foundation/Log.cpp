/*
 * Formats one time-stamped line in a fixed stack buffer, appends it to the log file in a single
 * write and mirrors it to the debugger output. A call at level 0 or 1 returns before any of this.
 */
#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>

#include "win32/DebugOutput.h"
#include "win32/Files.h"
#include "win32/Handle.h"
#include "win32/LocalTime.h"

namespace {

constexpr int kLineCapacity = 2000;  // the whole line with its terminating zero
constexpr int kMessageLimit = 1970;

}  // namespace

void WriteLog(int level, const char* format, ...) {
  if (level <= 1) return;
  SYSTEMTIME now;
  GetLocalTime(&now);

  char line[kLineCapacity];
  int length =
      std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u.%03u - ", now.wYear,
                    now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  va_list args;
  va_start(args, format);
  // The message gets at most kMessageLimit bytes. The 26-byte stamp plus 1970 plus CR, LF and the
  // zero comes to 1999, inside the line's 2000.
  const int message = std::vsnprintf(line + length, kMessageLimit + 1, format, args);
  va_end(args);
  // vsnprintf reports the length before truncation, so the count is capped here; an error or an
  // empty message adds nothing.
  if (message > 0) length += message > kMessageLimit ? kMessageLimit : message;
  line[length++] = '\r';
  line[length++] = '\n';
  line[length] = '\0';

  // Appending, and one write per line: concurrent writers (threads or processes) each land whole.
  HANDLE file = CreateFileW(u"./kiki.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
  }
  OutputDebugStringA(line);
}
