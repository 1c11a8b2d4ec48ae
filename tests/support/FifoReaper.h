#pragma once
// Runs a call that opens a FIFO by name on a thread of its own: a call that waits on the FIFO
// fails when the reaper's time runs out, and is then let go by opening the FIFO's other end, so
// that the test ends instead of hanging.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "support/Reaper.h"

// True when the call returned before the reaper's time ran out. It returns its results through
// what it captures.
template <typename Call>
bool ReturnsBesideFifo(const std::string& fifo, Call call) {
  std::future<void> done = std::async(std::launch::async, std::move(call));
  const bool returned =
      done.wait_for(std::chrono::milliseconds(kReaperMs)) == std::future_status::ready;
  // Held until the call is over, so that what it writes meets a reader, not SIGPIPE.
  const int otherEnd = returned ? -1 : ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  done.get();
  if (otherEnd >= 0) ::close(otherEnd);
  return returned;
}
