#pragma once
// Reading the goods-list reply of the API server. The reply is outside input: a member of
// another type than the list's (an id, a price or a text of another kind, a negative price or
// one beyond what the price text can show, a "result" or "list" of another shape) makes the
// whole reply unreadable, so that the page keeps the list it holds rather than half of a new
// one. A member that is missing reads as empty text, or 0 for the id and the prices; an element
// that carries none of a goods' members is no goods and is passed over.
//
// What a list may cost stays in proportion to what the page can show: the list is the one reply
// that may be long, so it is read off the UI thread and parsed within a bound of its own (a real
// list of 16 MiB, about 80,000 goods, is some 720,000 values; its bytes are the reply's bound),
// and the goods kept are bounded too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ReplyKind.h"
#include "foundation/JsonReply.h"

constexpr JsonReplyBound kGoodsListBound{1000000, SIZE_MAX};
// Ten times the longest list the benchmarks read; the goods after it are not read.
constexpr std::size_t kMaxGoods = 100000;

// One goods as the list names it. Texts are in the thread's ANSI code page.
struct ListedGoods {
  std::int64_t goodsId = 0;
  std::string name;
  std::string thumbnailUrl;
  std::string bigImageUrl;
  std::string orgPriceText;  // FormatPrice of "min_group_price"
  std::string curPriceText;  // FormatPrice of "discount_price"
  std::string singleUrl;     // the purchase link
  std::string groupUrl;
};

struct GoodsListReply {
  // Refused: the reply carries "errcode".
  ReplyKind kind = ReplyKind::Unreadable;
  // Accepted:
  std::string timestamp;  // the list's version
  std::vector<ListedGoods> goods;
};

// The body (UTF-8), converted to the ANSI code page and read. Any thread.
GoodsListReply ReadGoodsList(std::string_view body);
// The same, parsed into tree, which the caller frees: a large list's tree takes a tenth of its
// parse to free, which a reading thread does once it has handed the goods over.
GoodsListReply ReadGoodsList(std::string_view body, Json::Value& tree);
