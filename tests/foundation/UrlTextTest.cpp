/*
 * Checks that EscapeUrlBreakers percent-encodes spaces, '#', control bytes and zero bytes in
 * upper-case hex, along with any characters given in extra, while URL punctuation, existing
 * escapes and non-ASCII bytes pass unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/UrlText.h"

TEST(UrlTextTest, EscapesOnlyWhatWouldEndOrSplitTheRequest) {
  struct Case {
    std::string text;
    const char* extra;
    std::string url;
  };
  const Case cases[] = {
      {"1702345678000", "", "1702345678000"},
      {"a-b_c.d~e%41+/=?:@!$'()*,;", "", "a-b_c.d~e%41+/=?:@!$'()*,;"},
      {"a&b", "", "a&b"},
      {"a&b", "&", "a%26b"},
      {"two words", "", "two%20words"},
      {"x#frag", "", "x%23frag"},
      {"line\r\nHost: evil", "", "line%0D%0AHost:%20evil"},
      {std::string("nul\0byte", 8), "", "nul%00byte"},
      {"\x7f\x01", "", "%7F%01"},
      {"中", "", "中"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeUrlBreakers(c.text, c.extra), c.url) << c.text;
}
