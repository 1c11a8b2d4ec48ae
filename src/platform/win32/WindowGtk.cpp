#include "WindowRegistry.h"
#include "WindowSurface.h"

struct WindowSurface {};

void WindowSurfaceDeleter::operator()(WindowSurface* surface) const { delete surface; }

WindowSurfacePtr CreateWindowSurface(WindowRecord&, const CREATESTRUCTW&, HWND*) { return nullptr; }
void ApplyExtendedStyle(WindowSurface&, DWORD) {}
