/*
 * Checks ReadLogin. An object's known members are read, and absent ones come out empty or zero.
 * Any errcode other than null refuses the login. A member of the wrong type, or text that is not a
 * JSON object, is Unreadable.
 */
#include <gtest/gtest.h>

#include "replies/LoginReply.h"

namespace {

TEST(LoginReplyTest, AnAccountIsReadWithMissingMembersEmpty) {
  const LoginReply full =
      ReadLogin(R"({"nickname":"小明","headimg":"http://h/1.png","sex":true,"token":"tk"})");
  EXPECT_EQ(full.kind, ReplyKind::Accepted);
  EXPECT_EQ(full.nickname, "小明");
  EXPECT_EQ(full.headImgUrl, "http://h/1.png");
  EXPECT_EQ(full.sex, 1);
  EXPECT_EQ(full.token, "tk");

  const LoginReply bare = ReadLogin("{}");
  EXPECT_EQ(bare.kind, ReplyKind::Accepted);
  EXPECT_EQ(bare.nickname, "");
  EXPECT_EQ(bare.token, "");
  EXPECT_EQ(bare.sex, 0);
  // Any sex number other than 0 reads as 1, as true does.
  EXPECT_EQ(ReadLogin(R"({"sex":2})").sex, 1);
  EXPECT_EQ(ReadLogin(R"({"sex":0})").sex, 0);
  EXPECT_EQ(ReadLogin(R"({"sex":null,"token":null})").kind, ReplyKind::Accepted);
}

TEST(LoginReplyTest, AnErrcodeRefusesTheLoginWhateverElseTheReplyHolds) {
  const LoginReply refused = ReadLogin(R"({"errcode":-110,"token":"still here"})");
  EXPECT_EQ(refused.kind, ReplyKind::Refused);
  EXPECT_EQ(refused.errcode, -110);
  // Even errcode 0 refuses the login: the member's presence is what counts, not its value.
  EXPECT_EQ(ReadLogin(R"({"errcode":0})").kind, ReplyKind::Refused);
  // A null errcode counts as absent.
  EXPECT_EQ(ReadLogin(R"({"errcode":null,"token":"t"})").kind, ReplyKind::Accepted);
}

TEST(LoginReplyTest, OtherTypesAndBrokenTextAreUnreadable) {
  for (const char* body : {
           R"({"errcode":"-110"})",
           R"({"errcode":1e20})",
           R"({"errcode":[1]})",
           R"({"nickname":7})",
           R"({"headimg":{}})",
           R"({"token":true})",
           R"({"sex":"male"})",
           R"({"sex":[]})",
           "[1,2]",
           "\"text\"",
           "",
           "{\"nickname\":\"\xff\xfe\"",
           "not json",
       }) {
    EXPECT_EQ(ReadLogin(body).kind, ReplyKind::Unreadable) << body;
  }
}

}  // namespace
