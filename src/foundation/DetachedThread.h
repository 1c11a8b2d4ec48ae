#pragma once
// Starting the foundation's own threads: detached, and named before the call returns so that a
// thread listing or a debugger never sees one unnamed.

#include <functional>

// False when no thread could be had (the system's thread or memory limits); body is then left
// untouched, so the caller still holds its work.
bool StartDetachedThread(std::function<void()>& body, const char* name);
