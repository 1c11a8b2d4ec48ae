#include "MessagePump.h"

#include <chrono>

#include "win32/Window.h"

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const UINT_PTR poll = SetTimer(0, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {});
  bool held = done();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    MSG msg{};
    if (!GetMessageW(&msg, 0, 0, 0)) {
      // A quit meant for the code under test: hand it back for the caller's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchMessageW(&msg);
    held = done();
  }
  KillTimer(0, poll);
  return held;
}

bool PumpUntilIdle(const std::function<bool()>& idle, DWORD timeoutMs) {
  return PumpUntil(
      [&] {
        // Peeking also runs what is due on the loop (sent messages, idle callbacks).
        MSG waiting{};
        return !PeekMessageW(&waiting, 0, 0, 0, PM_NOREMOVE) && idle();
      },
      timeoutMs);
}

namespace {
int g_witnessFired = 0;
}  // namespace

bool PumpForPeriods(UINT periodMs, int periods) {
  g_witnessFired = 0;
  const UINT_PTR witness =
      SetTimer(0, 0, periodMs, [](HWND, UINT, UINT_PTR, DWORD) { ++g_witnessFired; });
  const bool fired = PumpUntil([&] { return g_witnessFired >= periods; });
  KillTimer(0, witness);
  return fired;
}

void PumpFor(DWORD ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, ms + 1000);
}
