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

void PumpFor(DWORD ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, ms + 1000);
}
