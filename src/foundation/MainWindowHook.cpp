#include "MainWindowHook.h"

#include <atomic>

namespace {
std::atomic<HWND> g_mainWindowHandle{0};
}

void SetMainWindowHandle(HWND hwnd) { g_mainWindowHandle.store(hwnd, std::memory_order_release); }

HWND GetMainWindowHandle() { return g_mainWindowHandle.load(std::memory_order_acquire); }
