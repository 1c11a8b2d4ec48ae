/*
 * Keeps this process's window records in one map from handle to shared record, guarded by a single
 * mutex that is not held while a window procedure runs. Lookups hand out shared_ptr copies, so a
 * record a caller holds outlives its removal from the map. CallWindowProcedure finds the record
 * afresh for every message.
 */
#include "WindowRegistry.h"

#include <unordered_map>

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<WindowRecord>> windows;
};

// Never destroyed, so that windows and timers touched by other static destructors at exit
// still find it.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  return it == registry.windows.end() ? nullptr : it->second;
}

void AddWindowRecord(std::shared_ptr<WindowRecord> record) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // A handle already present has its record replaced.
  registry.windows[record->hwnd] = std::move(record);
}

void RemoveWindowRecord(HWND hwnd) {
  // Declared before the lock, so the last reference to the record, and with it the surface's GTK
  // teardown, is released only after the mutex is.
  std::shared_ptr<WindowRecord> removed;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  if (it == registry.windows.end()) return;
  removed = std::move(it->second);
  registry.windows.erase(it);
}

std::vector<HWND> OwnedWindows(HWND owner) {
  std::vector<HWND> owned;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const auto& [hwnd, record] : registry.windows) {
    if (record->owner == owner) owned.push_back(hwnd);
  }
  return owned;
}

LRESULT CallWindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
  if (!record || !record->proc) return 0;
  return record->proc(hwnd, msg, wParam, lParam);
}
