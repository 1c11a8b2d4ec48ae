#pragma once
// For what a test cannot restore, a fact of the whole process (a module mapped, a value cached or
// told once for the process, a process setting with no way back): the check runs in a process of
// its own, the test binary started again for this one test, whatever ran before it here. Its
// failures are the test's.

#include <functional>

void InAFreshProcess(const std::function<void()>& check);
