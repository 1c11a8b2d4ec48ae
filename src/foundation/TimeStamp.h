#pragma once

#include <string>

// The current time in milliseconds since 1970 (UTC), counted in whole seconds: the text always
// ends in "000", as the servers expect.
std::string GetTimeStampMs();
