/*
 * Checks how ReadLoginReply sorts a reply body into Accepted, Refused or Unreadable. An object
 * without errcode is an accepted account whose absent or null members read as empty. A non-null
 * errcode refuses the login. A member of the wrong type, or text that is not a JSON object, makes
 * the reply unreadable.
 */
#include <gtest/gtest.h>

#include "pages/LoginReply.h"

namespace {

TEST(LoginReplyTest, AnAccountIsReadWithMissingMembersEmpty) {
  const LoginReply full =
      ReadLoginReply(R"({"nickname":"小明","headimg":"http://h/1.png","sex":true,"token":"tk"})");
  EXPECT_EQ(full.kind, LoginReply::Accepted);
  EXPECT_EQ(full.nickname, "小明");
  EXPECT_EQ(full.headImgUrl, "http://h/1.png");
  EXPECT_EQ(full.sex, 1);
  EXPECT_EQ(full.token, "tk");

  const LoginReply bare = ReadLoginReply("{}");
  EXPECT_EQ(bare.kind, LoginReply::Accepted);
  EXPECT_EQ(bare.nickname, "");
  EXPECT_EQ(bare.token, "");
  EXPECT_EQ(bare.sex, 0);
  // sex reads as a flag: any nonzero number, 2 here, becomes 1, and 0 stays 0.
  EXPECT_EQ(ReadLoginReply(R"({"sex":2})").sex, 1);
  EXPECT_EQ(ReadLoginReply(R"({"sex":0})").sex, 0);
  EXPECT_EQ(ReadLoginReply(R"({"sex":null,"token":null})").kind, LoginReply::Accepted);
}

TEST(LoginReplyTest, AnErrcodeRefusesTheLoginWhateverElseTheReplyHolds) {
  const LoginReply refused = ReadLoginReply(R"({"errcode":-110,"token":"still here"})");
  EXPECT_EQ(refused.kind, LoginReply::Refused);
  EXPECT_EQ(refused.errcode, -110);
  // The refusal rests on errcode being present, not on its value, so even 0 refuses.
  EXPECT_EQ(ReadLoginReply(R"({"errcode":0})").kind, LoginReply::Refused);
  EXPECT_EQ(ReadLoginReply(R"({"errcode":null,"token":"t"})").kind, LoginReply::Accepted);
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
    // The body goes into the failure message so that a failing case names itself.
    EXPECT_EQ(ReadLoginReply(body).kind, LoginReply::Unreadable) << body;
  }
}

}  // namespace
