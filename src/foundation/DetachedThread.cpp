#include "DetachedThread.h"

#include <pthread.h>

#include <system_error>
#include <thread>

bool StartDetachedThread(std::function<void()>& body, const char* name) {
  try {
    // The thread gets a copy, so that a failed start leaves the work with the caller.
    std::thread thread(body);
    pthread_setname_np(thread.native_handle(), name);
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}
