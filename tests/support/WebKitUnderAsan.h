#pragma once
// WebKit's own threads make LeakSanitizer fail at exit: under AddressSanitizer the tests that
// start the browser skip. GCC marks such a build with __SANITIZE_ADDRESS__, Clang through
// __has_feature.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define TRADELARK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRADELARK_UNDER_ASAN 1
#endif
#endif
#ifndef TRADELARK_UNDER_ASAN
#define TRADELARK_UNDER_ASAN 0
#endif

#define SKIP_WITH_WEBKIT_UNDER_ASAN() \
  if (!TRADELARK_UNDER_ASAN) {        \
  } else                              \
    GTEST_SKIP() << "WebKit's own threads make LeakSanitizer fail at exit"
