#pragma once
// Threads of this process, counted from /proc/self/task, and the calling thread's name.

#include <cstddef>
#include <string>

// Every thread, or only those whose name (comm) is the given one.
std::size_t CountThreads(const std::string& name = {});
// The name the calling thread carries.
std::string CurrentThreadName();
