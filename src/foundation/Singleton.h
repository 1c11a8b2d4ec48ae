#pragma once
// A process-wide instance made and ended explicitly: CreateInstance once at start-up,
// DestroyInstance at the end; GetInstance is null before and after. The instance pointer is
// atomic so that a worker thread may test it while the UI thread ends the instance.

#include <atomic>

template <typename T>
class Singleton {
 public:
  virtual ~Singleton() {
    Singleton* self = this;
    s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }

  static T* CreateInstance() {
    if (T* existing = GetInstance()) return existing;
    return new T();
  }
  // The pointer is cleared before the instance goes, so that nobody finds it half destroyed.
  static void DestroyInstance() { delete s_instance.exchange(nullptr, std::memory_order_acq_rel); }
  static T* GetInstance() { return static_cast<T*>(s_instance.load(std::memory_order_acquire)); }

 protected:
  // Kept as the base until read: T is not yet constructed while this runs.
  Singleton() { s_instance.store(this, std::memory_order_release); }

 private:
  static inline std::atomic<Singleton*> s_instance{nullptr};
};
