#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

void InAFreshProcess(const std::function<void()>& check) {
  // "threadsafe" starts the binary again; the default would fork this process, caches and all.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        check();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}
