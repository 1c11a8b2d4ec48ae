#pragma once
// Kernel handles: every HANDLE the layer hands out (files, find searches, processes) points at a
// KernelObject that the layer keeps in a table, so CloseHandle of a stale or foreign value fails
// with FALSE instead of touching memory it does not own.

#include <memory>

#include "Types.h"

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

HANDLE RegisterHandle(std::unique_ptr<KernelObject> object);

BOOL CloseHandle(HANDLE handle);

KernelObject* LookUpHandle(HANDLE handle);

// The object behind a live handle, or null when the handle is not one of ours or not a T.
template <typename T>
T* HandleObject(HANDLE handle) {
  return dynamic_cast<T*>(LookUpHandle(handle));
}
