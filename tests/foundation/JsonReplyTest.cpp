// The parse of a reply counts its values before it builds any: a text of more values than the
// bound is no JSON, however its strings and comments would hide them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/JsonReply.h"

namespace {

struct BoundCase {
  const char* text;
  std::size_t maxValues;
  bool parses;
};

TEST(JsonReplyTest, ATextOfMoreValuesThanTheBoundIsNoJson) {
  const BoundCase cases[] = {
      {"[1,2,3]", 4, true},
      {"[1,2,3]", 3, false},
      {R"({"a":1})", 2, true},
      {"{}", 2, true},
      {"{}", 1, false},
      // Commas and brackets inside strings are no values, escaped quotes end no string.
      {R"(["a,b,{[c",1])", 3, true},
      {R"(["\",\",[",1])", 3, true},
      // A quote inside a comment hides nothing that follows it.
      {R"(/* " */[1,2,3] /* " */)", 3, false},
      {"// \"\n[1,2,3]", 3, false},
      {"// \"\r[1,2,3]", 3, false},
      // Commas inside comments are no values.
      {"/* ,,,, */[1]", 2, true},
      {"[1] // ,,,,", 2, true},
      {"/**/[1,2]", 3, true},
  };
  for (const BoundCase& c : cases) {
    Json::Value root;
    EXPECT_EQ(ParseJsonReply(c.text, root, {c.maxValues, SIZE_MAX}), c.parses) << c.text;
  }
}

TEST(JsonReplyTest, EveryReplyButTheGoodsListIsBoundedByDefault) {
  // An array of n zeros counts n + 1 values.
  const auto zeros = [](std::size_t n) {
    std::string text = "[0";
    for (std::size_t i = 1; i < n; ++i) text += ",0";
    return text + "]";
  };
  Json::Value root;
  EXPECT_TRUE(ParseJsonReply(zeros(kReplyBound.values - 1).c_str(), root));
  EXPECT_EQ(root.size(), kReplyBound.values - 1);
  EXPECT_FALSE(ParseJsonReply(zeros(kReplyBound.values).c_str(), root));

  // One string as long as the bound allows, and one byte more.
  const std::string text = '"' + std::string(kReplyBound.bytes - 2, 'n') + '"';
  EXPECT_TRUE(ParseJsonReply(text.c_str(), root));
  EXPECT_EQ(root.asString().size(), kReplyBound.bytes - 2);
  EXPECT_FALSE(ParseJsonReply((text + " ").c_str(), root));
}

}  // namespace
