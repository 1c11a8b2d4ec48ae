/*
 * Checks that setting a key in an INI document whose last line has no break first completes that
 * break in the document's own style, and that the result reads back.
 */
#include <gtest/gtest.h>

#include "win32/IniDocument.h"

TEST(IniDocumentTest, ALineAddedAfterAnUnterminatedLastLineCompletesItsBreak) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"[S]\nk=v", "[S]\nk=v\nn=1\n"},
      {"[S]\r\nk=v\r", "[S]\r\nk=v\r\nn=1\r\n"},
      {"[T]\r", "[T]\r\n[S]\r\nn=1\r\n"},  // no line break seen: CR LF, as the system writes
  };
  for (const auto& c : cases) {
    IniDocument doc = IniDocument::Parse(c.before);
    EXPECT_EQ(doc.Serialize(), c.before);
    ASSERT_TRUE(doc.Set("S", "n", "1"));
    EXPECT_EQ(doc.Serialize(), c.after) << c.before;
    const std::string written = doc.Serialize();
    // The section and key are looked up here in other letter case.
    EXPECT_EQ(IniDocument::Parse(written).Get("s", "N"), "1");
  }
}
