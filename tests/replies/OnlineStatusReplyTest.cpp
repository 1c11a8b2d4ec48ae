#include <gtest/gtest.h>

#include <string>

#include "replies/OnlineStatusReply.h"
#include "support/ScopedCodePage.h"

namespace {

TEST(OnlineStatusReplyTest, ReadsTheErrcodeAndMessage) {
  struct Case {
    const char* body;
    ReplyKind kind;
    int errcode;
    std::string errmsg;
  };
  const Case cases[] = {
      {"{}", ReplyKind::Accepted, 0, ""},
      {"{\"errcode\":-110,\"errmsg\":\"\xE4\xBC\x9A\xE8\xAF\x9D\"}", ReplyKind::Refused, -110,
       "会话"},
      {"{\"errcode\":-105}", ReplyKind::Refused, -105, ""},
      {"{\"errcode\":5,\"errmsg\":7}", ReplyKind::Refused, 5, ""},
      {"{\"errcode\":-110.0}", ReplyKind::Refused, -110, ""},
      {"{\"errcode\":null}", ReplyKind::Accepted, 0, ""},
      {"// comment\n{\"errcode\":-1} trailing", ReplyKind::Refused, -1, ""},
      {"{\"errcode\":\"-110\"}", ReplyKind::Unreadable, 0, ""},
      {"{\"errcode\":4294967296}", ReplyKind::Unreadable, 0, ""},
      {"{\"errcode\":true}", ReplyKind::Unreadable, 0, ""},
      {"[{\"errcode\":-110}]", ReplyKind::Unreadable, 0, ""},
      {"-110", ReplyKind::Unreadable, 0, ""},
      {"", ReplyKind::Unreadable, 0, ""},
      {"\xFF\xFE{", ReplyKind::Unreadable, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const OnlineStatusReply reply = ReadOnlineStatus(c.body);
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.errcode, c.errcode);
    EXPECT_EQ(reply.errmsg, c.errmsg);
  }
  // Nesting deeper than the reader's limit is refused, never thrown.
  EXPECT_EQ(ReadOnlineStatus(std::string(5000, '[')).kind, ReplyKind::Unreadable);
}

// The reply is converted into the thread's page before it is read: ill-formed UTF-8 is replaced,
// and a conversion that fails refuses the reply rather than throwing out of the reader.
TEST(OnlineStatusReplyTest, AReplyThePageCannotTakeIsUnreadableNeverThrown) {
  {
    ScopedCodePage gbk(936);
    const auto reply = ReadOnlineStatus("{\"errcode\":-110,\"errmsg\":\"\xE4\xBC\x9A\xFF\"}");
    EXPECT_EQ(reply.kind, ReplyKind::Refused);
    EXPECT_EQ(reply.errcode, -110);
    EXPECT_EQ(reply.errmsg, "\xBB\xE1?");
  }
  ScopedCodePage unconvertible(12345);
  OnlineStatusReply reply;
  EXPECT_NO_THROW(reply = ReadOnlineStatus("{\"errcode\":-110}"));
  EXPECT_EQ(reply.kind, ReplyKind::Unreadable);
}

}  // namespace
