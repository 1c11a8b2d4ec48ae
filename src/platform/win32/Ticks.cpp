/*
 * GetTickCount reads CLOCK_MONOTONIC as milliseconds cut to 32 bits and adds the test offset;
 * while a value is pinned, that value replaces the clock entirely.
 */
#include "Ticks.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {

std::atomic<DWORD> g_offset{0};
std::atomic<bool> g_pinned{false};
std::atomic<DWORD> g_pinnedValue{0};

}  // namespace

DWORD GetTickCount() {
  // Acquire pairs with Pin's release store, so a reader that sees the flag also sees the value
  // stored before it.
  if (g_pinned.load(std::memory_order_acquire))
    return g_pinnedValue.load(std::memory_order_relaxed);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms) + g_offset.load(std::memory_order_relaxed);
}

namespace tickcount_testing {

void SetOffset(DWORD offset) { g_offset.store(offset, std::memory_order_relaxed); }

void Pin(std::optional<DWORD> value) {
  if (value) {
    g_pinnedValue.store(*value, std::memory_order_relaxed);
    g_pinned.store(true, std::memory_order_release);
  } else {
    g_pinned.store(false, std::memory_order_release);
  }
}

}  // namespace tickcount_testing
