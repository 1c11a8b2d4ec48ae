#include "Threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

struct ThreadStart {
  std::function<void()> body;
  char name[16];
};

void* RunNamed(void* data) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  pthread_setname_np(pthread_self(), start->name);
  start->body();
  return nullptr;
}

}  // namespace

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

// The GCC builtins work on the volatile object in place, which std::atomic_ref cannot take.
LONG InterlockedIncrement(volatile LONG* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

bool StartDetachedThread(std::function<void()>& body, const char* name) {
  std::unique_ptr<ThreadStart> start;
  try {
    // The thread gets a copy, so that a failed start leaves the work with the caller.
    start.reset(new ThreadStart{body, {}});
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::strncpy(start->name, name, sizeof start->name - 1);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, RunNamed, start.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (started) start.release();
  return started;
}
