/*
 * Keeps a process-wide list of built-in modules, each a lower-cased name with a table of function
 * pointers, filled by BuiltinModule constructors that run before main. LoadLibrary finds an entry
 * by case-insensitive name and hands out the entry's address as the HMODULE. GetProcAddress casts
 * that handle back and looks the function name up with exact case. FreeLibrary unloads nothing.
 */
#include "Module.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace {

struct ModuleEntry {
  std::string name;
  std::map<std::string, FARPROC> procs;
};

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Function-local so that registrations from other files' static objects find it constructed.
std::vector<std::unique_ptr<ModuleEntry>>& Modules() {
  static std::vector<std::unique_ptr<ModuleEntry>> modules;
  return modules;
}

std::string NarrowAscii(LPCWSTR name) {
  std::string out;
  // Each UTF-16 unit at or above 0x80 becomes one '?', so a name like "dbghelp.dll" passes through
  // unchanged.
  for (; name && *name; ++name) out.push_back(*name < 0x80 ? static_cast<char>(*name) : '?');
  return out;
}

}  // namespace

BuiltinModule::BuiltinModule(const char* name, std::map<std::string, FARPROC> procs) {
  Modules().push_back(std::make_unique<ModuleEntry>(ModuleEntry{Lowered(name), std::move(procs)}));
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name) return nullptr;
  const std::string wanted = Lowered(name);
  for (const auto& entry : Modules()) {
    if (entry->name == wanted) return entry.get();
  }
  return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR name) { return LoadLibraryA(NarrowAscii(name).c_str()); }

HMODULE GetModuleHandleW(LPCWSTR name) { return LoadLibraryW(name); }

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!module || !procName) return nullptr;
  // Only handles from LoadLibrary are valid here, since those are ModuleEntry addresses.
  const auto* entry = static_cast<const ModuleEntry*>(module);
  const auto found = entry->procs.find(procName);
  return found == entry->procs.end() ? nullptr : found->second;
}

BOOL FreeLibrary(HMODULE module) { return module ? TRUE : FALSE; }
