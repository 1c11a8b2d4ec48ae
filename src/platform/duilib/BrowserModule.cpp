/*
 * Finds and opens the browser module with dlopen, first beside the running executable and then at
 * a build-time path, and keeps its two entry points. The creation function is cached only once it
 * is found. The refusal counter is read through the symbol looked up in the same load.
 */
#include "BrowserModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace DuiLib {

namespace {

bool g_loaded = false;
BrowserRefusalsFn g_refusals = nullptr;

std::string ExecutableFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  std::string folder(path, static_cast<size_t>(length));
  // Keeps the trailing slash so the module file name can be appended. With no slash, rfind gives
  // npos, npos + 1 wraps to 0, and the folder is empty.
  return folder.substr(0, folder.rfind('/') + 1);
}

void* OpenModule() {
  std::string beside = ExecutableFolder() + kBrowserModuleFile;
  if (void* handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
#ifdef TRADELARK_BROWSER_MODULE_PATH
  return dlopen(TRADELARK_BROWSER_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
#else
  return nullptr;
#endif
}

}  // namespace

CreateBrowserViewFn LoadBrowserModule() {
  // Only a success is kept: a load that failed for want of descriptors or memory is tried again.
  static CreateBrowserViewFn create = nullptr;
  if (create) return create;
  void* handle = OpenModule();
  if (!handle) return nullptr;
  // The module counts as loaded even when a symbol lookup below comes back null.
  g_loaded = true;
  create = reinterpret_cast<CreateBrowserViewFn>(dlsym(handle, kCreateBrowserViewName));
  g_refusals = reinterpret_cast<BrowserRefusalsFn>(dlsym(handle, kBrowserRefusalsName));
  return create;
}

bool IsBrowserModuleLoaded() { return g_loaded; }

unsigned long BrowserRefusals() { return g_refusals ? g_refusals() : 0; }

}  // namespace DuiLib
