// The readers of the lottery's replies.

#include <gtest/gtest.h>

#include "replies/LotteryReplies.h"

namespace {

TEST(LotteryRepliesTest, AConfigurationReadsWhole) {
  const auto config = ReadLotteryConfig(
      R"({"itemsHash":"abc","items":[{"id":3,"prizeType":1,"prizeImage":"p","prizeIcon":"i"},)"
      R"({"id":7,"prizeType":0}],"other":1})");
  ASSERT_EQ(config.kind, ReplyKind::Accepted);
  EXPECT_EQ(config.itemsHash, "abc");
  ASSERT_EQ(config.items.size(), 2u);
  EXPECT_EQ(config.items[0].id, 3);
  EXPECT_EQ(config.items[0].prizeImage, "p");
  EXPECT_EQ(config.items[0].prizeIcon, "i");
  EXPECT_EQ(config.items[1].prizeType, 0);
  EXPECT_EQ(config.items[1].prizeImage, "") << "a missing text reads empty";

  // Any errcode refuses the configuration, even one given as text, whereas ReadDraw finds a text
  // errcode Unreadable.
  EXPECT_EQ(ReadLotteryConfig(R"({"errcode":"anything"})").kind, ReplyKind::Refused);
  // Items that are missing or null both leave an empty list, and the reply is still Accepted.
  EXPECT_EQ(ReadLotteryConfig(R"({"itemsHash":"a"})").kind, ReplyKind::Accepted);
  EXPECT_TRUE(ReadLotteryConfig(R"({"itemsHash":"a","items":null})").items.empty());
  // Items given as an object rather than an array are Unreadable, and so is a top-level array.
  for (const char* unreadable : {R"({"itemsHash":"a","items":{"0":{}}})", "[]"})
    EXPECT_EQ(ReadLotteryConfig(unreadable).kind, ReplyKind::Unreadable) << unreadable;
}

TEST(LotteryRepliesTest, TheItemsAfterTheBoundAreNotRead) {
  std::string items;
  // Makes kMaxPrizeItems plus 5 items with ids counting from 0. Only the first kMaxPrizeItems are
  // kept, so the last id kept is kMaxPrizeItems minus 1.
  for (std::size_t i = 0; i < kMaxPrizeItems + 5; ++i)
    items += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
  const auto config = ReadLotteryConfig(R"({"itemsHash":"a","items":[)" + items + "]}");
  ASSERT_EQ(config.kind, ReplyKind::Accepted);
  ASSERT_EQ(config.items.size(), kMaxPrizeItems);
  EXPECT_EQ(config.items.back().id, static_cast<int>(kMaxPrizeItems - 1));
}

TEST(LotteryRepliesTest, DrawReplies) {
  DrawReply drawn =
      ReadDraw(R"({"id":4294967295,"prizeType":2,"balance_money":-5,"chance_available":-1})");
  ASSERT_EQ(drawn.kind, ReplyKind::Accepted);
  EXPECT_EQ(drawn.id, 4294967295u);
  EXPECT_TRUE(drawn.prize);
  EXPECT_EQ(drawn.balance, -5) << "signed, as the progress reply reads it";
  EXPECT_EQ(drawn.chances, -1);
  // A prizeType of 2 or of true counts as a prize; a missing prizeType does not.
  EXPECT_TRUE(ReadDraw(R"({"id":1,"prizeType":true})").prize);
  EXPECT_FALSE(ReadDraw(R"({"id":1})").prize);
  const DrawReply bare = ReadDraw("{}");
  EXPECT_EQ(bare.kind, ReplyKind::Accepted) << "every member absent reads as 0";
  EXPECT_EQ(bare.balance, std::nullopt) << "and balance and chances as absent";
  EXPECT_EQ(bare.chances, std::nullopt);

  const DrawReply refused = ReadDraw(R"({"errcode":-105,"errmsg":"会话"})");
  ASSERT_EQ(refused.kind, ReplyKind::Refused);
  EXPECT_EQ(refused.errcode, -105);
  EXPECT_EQ(refused.errmsg, "会话");
  // With no errmsg, a refusal's message is empty.
  EXPECT_EQ(ReadDraw(R"({"errcode":-2})").errmsg, "");
  EXPECT_EQ(ReadDraw(R"({"errcode":null,"id":2})").kind, ReplyKind::Accepted);

  // Each of these is Unreadable: an empty or non-JSON body, a top-level array, an id that is
  // negative, given as text or as large as 1e12, a text errcode, and a number errmsg.
  for (const char* unreadable : {"", "x", "[]", R"({"id":-1})", R"({"id":"2"})", R"({"id":1e12})",
                                 R"({"errcode":"1"})", R"({"errmsg":1,"errcode":1})"})
    EXPECT_EQ(ReadDraw(unreadable).kind, ReplyKind::Unreadable) << unreadable;
}

TEST(LotteryRepliesTest, ProgressReplies) {
  const ProgressReply progress = ReadProgress(R"({"chance_available":2,"balance_money":-5})");
  ASSERT_EQ(progress.kind, ReplyKind::Accepted);
  EXPECT_EQ(progress.chances, 2);
  EXPECT_EQ(progress.balance, -5);
  // With chance_available alone the balance reads 0, but a balance alone, without chances, is
  // Unreadable.
  EXPECT_EQ(ReadProgress(R"({"chance_available":0})").balance, 0);
  EXPECT_EQ(ReadProgress(R"({"balance_money":5})").kind, ReplyKind::Unreadable);
  EXPECT_EQ(ReadProgress(R"({"chance_available":"2"})").kind, ReplyKind::Unreadable);
}

}  // namespace
