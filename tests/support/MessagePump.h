#pragma once
// Runs the real message loop of the calling thread until a condition holds or a reaper time-out
// passes. The condition is tested after every dispatched message and on a 5 ms poll, so events
// that arrive as sent messages (which GetMessageW serves without returning) are seen too.

#include <functional>

#include "support/Reaper.h"
#include "win32/Types.h"

// True when the condition held before the time-out.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = kReaperMs);
// Pumps until idle holds (what the program tells: requests, jobs, decodes in flight) and no
// message waits: what a check that nothing more happens settles on first.
bool PumpUntilIdle(
    const std::function<bool()>& idle = [] { return true; }, DWORD timeoutMs = kReaperMs);
// Pumps until a thread timer of the given period has fired the given number of times: a timer of
// that period or a shorter one that still ran would have come due meanwhile. What a check that a
// timer stays silent waits for.
bool PumpForPeriods(UINT periodMs, int periods = 3);
// Dispatches messages for the given time, whatever arrives.
void PumpFor(DWORD ms);
