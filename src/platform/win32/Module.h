#pragma once
// LoadLibrary, GetModuleHandle and GetProcAddress over the layer's table of built-in modules:
// a "DLL" of this platform is a named set of functions that a part of the layer registers at
// start (for example "DbgHelp.dll" with MiniDumpWriteDump). Names match without case.

#include <map>
#include <string>

#include "Types.h"

HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryA(LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// Registers a built-in module; a static BuiltinModule object in the providing file does this
// before main. The module stays for the life of the process.
struct BuiltinModule {
  BuiltinModule(const char* name, std::map<std::string, FARPROC> procs);
};

template <typename Fn>
FARPROC AsFarProc(Fn* fn) {
  return reinterpret_cast<FARPROC>(fn);
}
