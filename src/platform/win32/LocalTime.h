#pragma once
// Wall-clock time in the local time zone and in UTC, to the millisecond.

#include "Types.h"

void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
