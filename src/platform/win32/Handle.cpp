/*
 * Keeps every registered KernelObject in one mutex-guarded map, keyed by the object's own address,
 * which is also the HANDLE value. Lookups and closes succeed only for addresses still in the map.
 */
#include "Handle.h"

#include <mutex>
#include <unordered_map>

namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::unique_ptr<KernelObject>> objects;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives to the end, past static destructors
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::unique_ptr<KernelObject> object) {
  HANDLE handle = object.get();
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.objects.emplace(handle, std::move(object));
  return handle;
}

KernelObject* LookUpHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(handle);
  return it == table.objects.end() ? nullptr : it->second.get();
}

BOOL CloseHandle(HANDLE handle) {
  std::unique_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(handle);
    if (it == table.objects.end()) return FALSE;
    // Moving the object out lets the lock drop before its destructor runs, so a destructor that
    // closes or registers handles does not lock the mutex a second time.
    object = std::move(it->second);
    table.objects.erase(it);
  }
  return TRUE;  // the object's destructor releases what it holds, outside the lock
}
