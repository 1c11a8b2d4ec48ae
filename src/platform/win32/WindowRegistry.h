#pragma once
// Inside the layer: this process's windows by handle. A record is made on the thread that
// creates the window and used there; other threads only read its queue to post or send.

#include <memory>
#include <string>
#include <vector>

#include "MessageQueue.h"
#include "Window.h"
#include "WindowSurface.h"

struct WindowRecord {
  HWND hwnd = 0;
  WNDPROC proc = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  LONG_PTR userData = 0;
  LONG_PTR style = 0;
  LONG_PTR exStyle = 0;
  HWND owner = 0;
  bool destroying = false;
  // Null for a message-only window.
  WindowSurfacePtr surface;
};

std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd);
void AddWindowRecord(std::shared_ptr<WindowRecord> record);
void RemoveWindowRecord(HWND hwnd);
// The windows whose owner is `owner`.
std::vector<HWND> OwnedWindows(HWND owner);

// Calls the window procedure of one of our windows; 0 for a handle that is not (or no longer) ours.
LRESULT CallWindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
