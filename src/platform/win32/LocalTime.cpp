/*
 * Fills a SYSTEMTIME from the real-time clock, broken down by localtime_r or gmtime_r. When a test
 * has pinned the clock to a fixed second, that second is used instead and milliseconds are zero.
 */
#include "LocalTime.h"

#include <atomic>

namespace {

// Read on the crash path too: lock-free.
std::atomic<bool> g_pinned{false};
std::atomic<std::time_t> g_pinnedSeconds{0};

void Fill(SYSTEMTIME* out, bool local) {
  if (out == nullptr) return;
  timespec now{};
  if (g_pinned.load(std::memory_order_acquire))
    now.tv_sec = g_pinnedSeconds.load(std::memory_order_relaxed);
  else
    ::clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  if (local) {
    ::localtime_r(&now.tv_sec, &parts);
  } else {
    ::gmtime_r(&now.tv_sec, &parts);
  }
  // tm counts years from 1900 and months from zero; SYSTEMTIME counts from neither.
  out->wYear = static_cast<WORD>(parts.tm_year + 1900);
  out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  out->wDay = static_cast<WORD>(parts.tm_mday);
  out->wHour = static_cast<WORD>(parts.tm_hour);
  out->wMinute = static_cast<WORD>(parts.tm_min);
  out->wSecond = static_cast<WORD>(parts.tm_sec);
  out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

}  // namespace

void GetLocalTime(SYSTEMTIME* time) { Fill(time, true); }
void GetSystemTime(SYSTEMTIME* time) { Fill(time, false); }

namespace localtime_testing {

void Pin(std::optional<std::time_t> seconds) {
  if (seconds) {
    g_pinnedSeconds.store(*seconds, std::memory_order_relaxed);
    // The flag is stored last with release order and Fill loads it with acquire order, so a reader
    // that sees it set also sees the new seconds.
    g_pinned.store(true, std::memory_order_release);
  } else {
    g_pinned.store(false, std::memory_order_release);
  }
}

}  // namespace localtime_testing
