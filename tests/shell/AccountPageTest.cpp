/*
 * Checks AccountPageUrl: the type's number and the token are appended to the base's auth.html, and
 * only characters that would split or end the query are escaped.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/AccountPage.h"

namespace {

TEST(AccountPageTest, TheTokenGoesOutAsItIsUnlessItWouldBreakTheUrl) {
  struct Case {
    AccountPageType type;
    std::string token;
    std::string url;
  };
  const Case cases[] = {
      {AccountPageType::History, "eyJhbGciOi.J9-_~%41",
       "http://h/linkHarbor/auth.html?type=1&token=eyJhbGciOi.J9-_~%41"},
      {AccountPageType::Exchange, "", "http://h/linkHarbor/auth.html?type=2&token="},
      {AccountPageType::History, "a&type=2",
       "http://h/linkHarbor/auth.html?type=1&token=a%26type=2"},
      {AccountPageType::Exchange, "t#x y", "http://h/linkHarbor/auth.html?type=2&token=t%23x%20y"},
      {AccountPageType::History, "t\r\nHost: x",
       "http://h/linkHarbor/auth.html?type=1&token=t%0D%0AHost:%20x"},
  };
  // "&", "#", space, CR and LF become %26, %23, %20, %0D and %0A; an existing "%41" and ":" are
  // left as they are.
  for (const Case& c : cases)
    EXPECT_EQ(AccountPageUrl("http://h/linkHarbor", c.type, c.token), c.url) << c.token;
}

}  // namespace
