/*
 * Keeps the main window handle in an atomic that is written with release and read with acquire, so
 * any thread may read it.
 */
#include "MainWindowHook.h"

#include <atomic>

#include "CTimerManager.h"

namespace {
std::atomic<HWND> g_mainWindowHandle{0};
}

void SetMainWindowHandle(HWND hwnd) {
  g_mainWindowHandle.store(hwnd, std::memory_order_release);
  CTimerManager::GetInstance()->OnMainWindowKnown(hwnd);
}

HWND GetMainWindowHandle() { return g_mainWindowHandle.load(std::memory_order_acquire); }
