#pragma once
// Reading the goods-list reply of the API server. The reply is outside input: a member of
// another type than the list's (an id, a price or a text of another kind, a negative price or
// one beyond what the price text can show, a "result" or "list" of another shape) makes the
// whole reply unreadable, so that the page keeps the list it holds rather than half of a new
// one. A member that is missing reads as empty text, or 0 for the id and the prices.

#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

#include "CGoodsPage.h"

struct GoodsListReply {
  std::string timestamp;  // the list's version
  std::vector<CGoodsPage::GoodsItem> goods;
};

// nullopt when root is no goods list (see above).
std::optional<GoodsListReply> ReadGoodsListReply(const Json::Value& root);
