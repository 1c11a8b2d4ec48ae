/*
 * Whole seconds from std::time times 1000, so 1700000000 becomes "1700000000000".
 */
#include "foundation/TimeStamp.h"

#include <ctime>

std::string GetTimeStampMs() {
  return std::to_string(static_cast<long long>(std::time(nullptr)) * 1000);
}
