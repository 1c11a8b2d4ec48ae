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

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CGoodsPage.h"
#include "foundation/JsonReply.h"

constexpr JsonReplyBound kGoodsListBound{1000000, SIZE_MAX};
// Ten times the longest list the benchmarks read; the goods after it are not read.
constexpr std::size_t kMaxGoods = 100000;

struct GoodsListReply {
  std::string timestamp;  // the list's version
  std::vector<CGoodsPage::GoodsItem> goods;
};

// nullopt when root is no goods list (see above).
std::optional<GoodsListReply> ReadGoodsListReply(const Json::Value& root);
// The reply body (UTF-8) as the page reads it: converted to the ANSI code page, parsed, and
// nullopt when it is no JSON, carries "errcode" or is no goods list. Any thread.
std::optional<GoodsListReply> ReadGoodsListBody(const std::string& body);
