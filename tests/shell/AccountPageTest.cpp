#include <gtest/gtest.h>

#include <string>

#include "shell/AccountPage.h"
#include "support/ScopedCodePage.h"

namespace {

TEST(AccountPageTest, TheTokenGoesOutAsItIsUnlessItWouldBreakTheUrl) {
  struct Case {
    int type;
    std::string token;
    std::string url;
  };
  const Case cases[] = {
      {1, "eyJhbGciOi.J9-_~%41", "http://h/linkHarbor/auth.html?type=1&token=eyJhbGciOi.J9-_~%41"},
      {2, "", "http://h/linkHarbor/auth.html?type=2&token="},
      {1, "a&type=2", "http://h/linkHarbor/auth.html?type=1&token=a%26type=2"},
      {2, "t#x y", "http://h/linkHarbor/auth.html?type=2&token=t%23x%20y"},
      {1, "t\r\nHost: x", "http://h/linkHarbor/auth.html?type=1&token=t%0D%0AHost:%20x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AccountPageUrl("http://h/linkHarbor", c.type, c.token), c.url) << c.token;
}

TEST(AccountPageTest, ReadsTheOnlineStatusReply) {
  struct Case {
    const char* body;
    bool read;
    int errcode;
    std::string errmsg;
  };
  const Case cases[] = {
      {"{}", true, 0, ""},
      {"{\"errcode\":-110,\"errmsg\":\"\xE4\xBC\x9A\xE8\xAF\x9D\"}", true, -110, "会话"},
      {"{\"errcode\":-105}", true, -105, ""},
      {"{\"errcode\":5,\"errmsg\":7}", true, 5, ""},
      {"{\"errcode\":-110.0}", true, -110, ""},
      {"{\"errcode\":null}", true, 0, ""},
      {"// comment\n{\"errcode\":-1} trailing", true, -1, ""},
      {"{\"errcode\":\"-110\"}", false, 0, ""},
      {"{\"errcode\":4294967296}", false, 0, ""},
      {"{\"errcode\":true}", false, 0, ""},
      {"[{\"errcode\":-110}]", false, 0, ""},
      {"-110", false, 0, ""},
      {"", false, 0, ""},
      {"\xFF\xFE{", false, 0, ""},
      {nullptr, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body ? c.body : "null");
    const std::optional<OnlineStatusReply> reply = ReadOnlineStatusReply(c.body);
    ASSERT_EQ(reply.has_value(), c.read);
    if (!reply) continue;
    EXPECT_EQ(reply->errcode, c.errcode);
    EXPECT_EQ(reply->errmsg, c.errmsg);
  }
  // Nesting deeper than the reader's limit is refused, never thrown.
  EXPECT_FALSE(ReadOnlineStatusReply(std::string(5000, '[').c_str()));
}

// The reply is converted into the thread's page before it is read: ill-formed UTF-8 is replaced,
// and a conversion that fails refuses the reply rather than throwing out of the reader.
TEST(AccountPageTest, AReplyThePageCannotTakeIsRefusedNeverThrown) {
  {
    ScopedCodePage gbk(936);
    const auto reply = ReadOnlineStatusReply("{\"errcode\":-110,\"errmsg\":\"\xE4\xBC\x9A\xFF\"}");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->errcode, -110);
    EXPECT_EQ(reply->errmsg, "\xBB\xE1?");
  }
  ScopedCodePage unconvertible(12345);
  std::optional<OnlineStatusReply> reply;
  EXPECT_NO_THROW(reply = ReadOnlineStatusReply("{\"errcode\":-110}"));
  EXPECT_FALSE(reply);
}

}  // namespace
