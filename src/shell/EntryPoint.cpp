#include "WinMain.h"
#include "win32/Window.h"

namespace {
// The module instance: any address inside the executable; the layer's resource calls ignore it.
const char kModule = 0;
}  // namespace

int main() {
  return wWinMain(reinterpret_cast<HINSTANCE>(const_cast<char*>(&kModule)), nullptr, nullptr,
                  SW_SHOWNORMAL);
}
