// The readers of the lottery's replies and where a spin stops, without a window.

#include <gtest/gtest.h>

#include "pages/LotteryReplies.h"
#include "pages/LotterySpin.h"

namespace {

// A full reply reads into refused false, the hash, and each item in array order. Unknown members
// such as "other" are skipped. An item without prizeImage or prizeIcon still reads, with those
// texts left empty.
TEST(LotteryRepliesTest, AConfigurationReadsWhole) {
  const auto config = ReadLotteryConfig(
      R"({"itemsHash":"abc","items":[{"id":3,"prizeType":1,"prizeImage":"p","prizeIcon":"i"},)"
      R"({"id":7,"prizeType":0}],"other":1})");
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->refused);
  EXPECT_EQ(config->itemsHash, "abc");
  ASSERT_EQ(config->items.size(), 2u);
  EXPECT_EQ(config->items[0].id, 3);
  EXPECT_EQ(config->items[0].prizeImage, "p");
  EXPECT_EQ(config->items[0].prizeIcon, "i");
  EXPECT_EQ(config->items[1].prizeType, 0);
  EXPECT_EQ(config->items[1].prizeImage, "") << "a missing text reads empty";

  // Any errcode member, whatever its value, marks the configuration refused instead of failing the
  // read.
  EXPECT_TRUE(ReadLotteryConfig(R"({"errcode":"anything"})")->refused);
  // A missing or null items member reads as no items.
  EXPECT_TRUE(ReadLotteryConfig(R"({"itemsHash":"a"})")->items.empty());
  EXPECT_TRUE(ReadLotteryConfig(R"({"itemsHash":"a","items":null})")->items.empty());
  // Items given as an object, or a top-level array, make the whole read fail and return an empty
  // optional.
  EXPECT_FALSE(ReadLotteryConfig(R"({"itemsHash":"a","items":{"0":{}}})"));
  EXPECT_FALSE(ReadLotteryConfig("[]"));
}

// Builds a reply with kMaxPrizeItems + 5 items whose ids count up from 0. Only the first
// kMaxPrizeItems are kept, so the last kept id is kMaxPrizeItems - 1. This shows the surplus is
// dropped from the end and the reply is not rejected.
TEST(LotteryRepliesTest, TheItemsAfterTheBoundAreNotRead) {
  std::string items;
  for (std::size_t i = 0; i < kMaxPrizeItems + 5; ++i)
    items += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
  const auto config = ReadLotteryConfig((R"({"itemsHash":"a","items":[)" + items + "]}").c_str());
  ASSERT_TRUE(config);
  ASSERT_EQ(config->items.size(), kMaxPrizeItems);
  EXPECT_EQ(config->items.back().id, static_cast<int>(kMaxPrizeItems - 1));
}

TEST(LotteryRepliesTest, DrawReplies) {
  // The largest 32-bit id reads back unsigned. Balance and chances are signed, so -5 and -1 pass
  // through unchanged.
  DrawOutcome drawn =
      ReadDrawReply(R"({"id":4294967295,"prizeType":2,"balance_money":-5,"chance_available":-1})");
  ASSERT_EQ(drawn.kind, DrawOutcome::Drawn);
  EXPECT_EQ(drawn.id, 4294967295u);
  EXPECT_TRUE(drawn.prize);
  EXPECT_EQ(drawn.balance, -5) << "signed, as the progress reply reads it";
  EXPECT_EQ(drawn.chances, -1);
  // A prizeType of 2 or true counts as a prize, and an absent prizeType counts as none.
  EXPECT_TRUE(ReadDrawReply(R"({"id":1,"prizeType":true})").prize);
  EXPECT_FALSE(ReadDrawReply(R"({"id":1})").prize);
  const DrawOutcome bare = ReadDrawReply("{}");
  EXPECT_EQ(bare.kind, DrawOutcome::Drawn) << "every member absent reads as 0";
  EXPECT_EQ(bare.balance, std::nullopt) << "and balance and chances as absent";
  EXPECT_EQ(bare.chances, std::nullopt);

  // A numeric errcode makes the reply Refused, carrying its code and message. A missing errmsg
  // reads empty. A null errcode counts as absent, so that reply reads as drawn.
  const DrawOutcome refused = ReadDrawReply(R"({"errcode":-105,"errmsg":"会话"})");
  ASSERT_EQ(refused.kind, DrawOutcome::Refused);
  EXPECT_EQ(refused.errcode, -105);
  EXPECT_EQ(refused.errmsg, "会话");
  EXPECT_EQ(ReadDrawReply(R"({"errcode":-2})").errmsg, "");
  EXPECT_EQ(ReadDrawReply(R"({"errcode":null,"id":2})").kind, DrawOutcome::Drawn);

  // Non-JSON text, a non-object, an id that is negative, text or 1e12, a text errcode, or a
  // non-text errmsg each make the whole reply Unreadable; none is partly read.
  for (const char* unreadable : {"", "x", "[]", R"({"id":-1})", R"({"id":"2"})", R"({"id":1e12})",
                                 R"({"errcode":"1"})", R"({"errmsg":1,"errcode":1})"})
    EXPECT_EQ(ReadDrawReply(unreadable).kind, DrawOutcome::Unreadable) << unreadable;
}

TEST(LotteryRepliesTest, ProgressReplies) {
  // chance_available is required and must be a number. balance_money is optional, reads 0 when
  // absent, and may be negative.
  const auto progress = ReadProgressReply(R"({"chance_available":2,"balance_money":-5})");
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->chances, 2);
  EXPECT_EQ(progress->balance, -5);
  EXPECT_EQ(ReadProgressReply(R"({"chance_available":0})")->balance, 0);
  EXPECT_FALSE(ReadProgressReply(R"({"balance_money":5})"));
  EXPECT_FALSE(ReadProgressReply(R"({"chance_available":"2"})"));
}

// Every id stops on its own cell within the turns a reply adds, whatever the step it arrives
// at; ids below 16 spin exactly as they always did.
TEST(LotterySpinTargetTest, EveryIdStopsOnItsCellWithinTheTurns) {
  // For each pair, the target lands on the id's cell (same remainder mod 8) and lies strictly past
  // the current step. It is at most one lap plus 15 beyond the next lap boundary, plus 24 more
  // while fewer than 48 steps have passed.
  for (unsigned id :
       {0u, 1u, 7u, 8u, 10u, 15u, 16u, 23u, 1000u, 0x7FFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
    for (unsigned steps : {0u, 1u, 5u, 47u, 48u, 50u, 60u, 71u, 1000u}) {
      const unsigned target = SpinTargetFor(id, steps);
      EXPECT_EQ(target % 8, id % 8) << id << " at " << steps;
      EXPECT_GT(target, steps);
      EXPECT_LE(target, steps + 8 + 15 + (steps < 48 ? 24 : 0));
      if (id < 16) {
        // Steps are rounded up to the next multiple of 8, taking a whole extra lap when already on
        // one. Then the id is added, and 24 more below step 48.
        EXPECT_EQ(target, id + steps + (8 - steps % 8) + (steps < 48 ? 24 : 0));
      }
    }
  }
  // Worked: for (2, 5), 5 rounds up to 8, plus 2 gives 10, plus 24 gives 34. For (3, 50), 50
  // rounds up to 56, plus 3 gives 59, with no extra laps.
  EXPECT_EQ(SpinTargetFor(2, 5), 34u);
  EXPECT_EQ(SpinTargetFor(5, 0), 37u);
  EXPECT_EQ(SpinTargetFor(0, 48), 56u);
  EXPECT_EQ(SpinTargetFor(3, 50), 59u);
  EXPECT_EQ(SpinTargetFor(1, 60), 65u);
}

}  // namespace
