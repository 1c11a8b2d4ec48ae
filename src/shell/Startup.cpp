/*
 * Reads the start-up inputs into process-wide state: the show switch from server.ini, and the
 * host's pid, window and DPI switch from the command line. It then applies the DPI switch and
 * hands the embedded skin archive to the kit. wWinMain calls each function once, in the order
 * declared.
 */
#include "Startup.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ResourceIds.h"
#include "duilib/CPaintManagerUI.h"
#include "foundation/InstallFolders.h"
#include "win32/Com.h"
#include "win32/CommandLine.h"
#include "win32/Module.h"
#include "win32/Profile.h"
#include "win32/Resources.h"
#include "win32/Window.h"

DWORD g_hostPid = 0;
HWND g_hostWnd = 0;
std::string g_dpiSwitch = "0";

bool IsShowEnabled() {
  const std::string serverIni = GetExeFolderA() + "server.ini";
  return GetPrivateProfileIntA("Other", "ShowTradeLark", 1, serverIni.c_str()) != 0;
}

bool ParseCommandLine() { return ParseCommandLineText(GetCommandLineA()); }

bool ParseCommandLineText(const std::string& commandLine) {
  // strtok_r writes into its text, so the line is first copied into a terminated buffer.
  std::vector<char> text(commandLine.begin(), commandLine.end());
  text.push_back('\0');
  std::vector<std::string> tokens;
  char* state = nullptr;
  for (char* token = strtok_r(text.data(), " ", &state); token;
       token = strtok_r(nullptr, " ", &state)) {
    tokens.emplace_back(token);
  }
  if (tokens.size() < 2) return false;
  // Tokens are matched by prefix, and the value is the rest of the token. -pid and -hwnd are read
  // as hexadecimal, so "-pid1A2B" gives 6699, and text strtol cannot read gives 0. A repeated
  // switch keeps its last value.
  for (const std::string& token : tokens) {
    if (token.compare(0, 4, "-pid") == 0) {
      g_hostPid = static_cast<DWORD>(std::strtol(token.c_str() + 4, nullptr, 16));
    } else if (token.compare(0, 5, "-hwnd") == 0) {
      g_hostWnd = static_cast<HWND>(std::strtol(token.c_str() + 5, nullptr, 16));
    } else if (token.compare(0, 4, "-dpi") == 0) {
      g_dpiSwitch = token.substr(4);
    }
  }
  return true;
}

void ApplyDpiSwitch() {
  HMODULE user32 = GetModuleHandleW(u"User32.dll");
  if (!GetProcAddress(user32, "IsProcessDPIAware") || g_dpiSwitch != "1") return;
  if (auto setAware = reinterpret_cast<BOOL (*)()>(GetProcAddress(user32, "SetProcessDPIAware")))
    setAware();
}

int LoadSkin(HINSTANCE instance) {
  DuiLib::CPaintManagerUI::SetInstance(instance);
  HMODULE module = static_cast<HMODULE>(instance);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kSkinResourceId), u"SKIN");
  if (!resource) return -1;
  HGLOBAL loaded = LoadResource(module, resource);
  if (!loaded) return -1;
  const DWORD size = SizeofResource(module, resource);
  if (size == 0) return -1;
  // The kit reads layouts and pictures from the archive whenever it needs them. The resource
  // lies in the executable's own image for the life of the process, so it is read in place.
  DuiLib::CPaintManagerUI::SetResourceZip(LockResource(loaded), size);
  // A negative HRESULT from CoInitialize means failure; the skin has already been set by then.
  if (CoInitialize(nullptr) < 0) return -1;
  return 1;
}
