#pragma once
// Waiting for what the program shows: ask again every few milliseconds until the answer comes or
// the time-out, which only bounds a failure, runs out.

#include <chrono>
#include <thread>

#include "support/Reaper.h"

template <typename Check>
bool WaitUntil(Check done, int timeoutMs = kReaperMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
