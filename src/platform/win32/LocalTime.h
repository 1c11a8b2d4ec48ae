#pragma once
// Wall-clock time in the local time zone and in UTC, to the millisecond.

#include <ctime>
#include <optional>

#include "Types.h"

void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);

namespace localtime_testing {
// While set, both clocks read exactly this second since 1970; std::nullopt releases them.
void Pin(std::optional<std::time_t> seconds);
}  // namespace localtime_testing
