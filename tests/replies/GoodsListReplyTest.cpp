// The goods-list reader's bounds: what is no goods, how many goods are kept, and the list's own
// bound on the values of its reply.

#include <gtest/gtest.h>

#include <string>

#include "foundation/JsonReply.h"
#include "replies/GoodsListReply.h"

namespace {

std::string ListOf(const std::string& elements) {
  return R"({"result":{"timestamp":"1","list":[)" + elements + "]}}";
}

std::size_t GoodsRead(const std::string& body) { return ReadGoodsList(body).goods.size(); }

TEST(GoodsListReplyTest, AnElementWithNoneOfAGoodsMembersIsNoGoods) {
  const struct {
    const char* elements;
    std::size_t goods;
  } cases[] = {
      {"{}", 0},
      {R"({},{"goods_name":"a"},{})", 1},
      {R"({"other":1})", 0},
      {R"({"goods_name":null})", 0},
      {R"({"goods_id":0})", 1},
      {R"({"group_url":""})", 1},
  };
  for (const auto& c : cases) {
    const GoodsListReply reply = ReadGoodsList(ListOf(c.elements));
    ASSERT_EQ(reply.kind, ReplyKind::Accepted) << c.elements;
    EXPECT_EQ(reply.goods.size(), c.goods) << c.elements;
  }
}

TEST(GoodsListReplyTest, TheGoodsAfterTheBoundAreNotRead) {
  std::string elements;
  for (std::size_t i = 0; i < kMaxGoods + 2; ++i)
    elements += (i ? "," : "") + std::string(R"({"goods_id":)") + std::to_string(i) + "}";
  // One past the bound is of another type: it is never read, so it refuses nothing.
  const GoodsListReply reply = ReadGoodsList(ListOf(elements + ",5"));
  ASSERT_EQ(reply.kind, ReplyKind::Accepted);
  ASSERT_EQ(reply.goods.size(), kMaxGoods);
  EXPECT_EQ(reply.goods.back().goodsId, static_cast<std::int64_t>(kMaxGoods - 1));
}

TEST(GoodsListReplyTest, TheListIsParsedWithinABoundOfItsOwn) {
  // Each {"goods_id":1} counts two values: an object and a comma.
  const auto goods = [](std::size_t n) {
    std::string elements;
    for (std::size_t i = 0; i < n; ++i) elements += i ? R"(,{"goods_id":1})" : R"({"goods_id":1})";
    return ListOf(elements);
  };
  EXPECT_EQ(GoodsRead(goods(kReplyBound.values / 2 + 1)), kReplyBound.values / 2 + 1)
      << "more values than the other replies may hold";
  EXPECT_EQ(
      GoodsRead(ListOf(R"({"goods_name":")" + std::string(2 * kReplyBound.bytes, 'n') + R"("})")),
      1u)
      << "more bytes";
  EXPECT_EQ(GoodsRead(goods(kGoodsListBound.values / 2 + 1)), 0u) << "beyond the list's own";
  EXPECT_EQ(ReadGoodsList(R"({"errcode":-1,"result":{"timestamp":"2","list":[]}})").kind,
            ReplyKind::Refused);
  EXPECT_EQ(ReadGoodsList("\xff\xfe").kind, ReplyKind::Unreadable);
}

}  // namespace
