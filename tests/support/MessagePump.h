#pragma once
// Runs the real message loop of the calling thread until a condition holds or a reaper time-out
// passes. The condition is tested after every dispatched message and on a 5 ms poll, so events
// that arrive as sent messages (which GetMessageW serves without returning) are seen too.

#include <functional>

#include "win32/Types.h"

// True when the condition held before the time-out (which only bounds a failure).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// Dispatches messages for the given time, whatever arrives (to show that nothing happens).
void PumpFor(DWORD ms);
