#pragma once
// GetTickCount: CLOCK_MONOTONIC in milliseconds, wrapping at 2^32. Tests move it with an offset
// (to reach the wrap) or pin it to a value (to script exact intervals between timer cycles).

#include <optional>

#include "Types.h"

DWORD GetTickCount();

namespace tickcount_testing {
// Added to every later GetTickCount (wrapping); 0 restores the real clock.
void SetOffset(DWORD offset);
// While set, GetTickCount returns exactly this value; std::nullopt releases it.
void Pin(std::optional<DWORD> value);
}  // namespace tickcount_testing
