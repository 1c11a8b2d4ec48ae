/*
 * Reads the goods-list reply. The body is parsed under kGoodsListBound, and any "errcode" member
 * makes the reply refused. Otherwise result, its timestamp and its list must have the right
 * shapes, and every element must read before the reply counts as accepted. Elements are read in
 * order up to kMaxGoods, and those carrying no goods member are dropped.
 */
#include "GoodsListReply.h"

#include <json/value.h>

#include <algorithm>
#include <climits>

#include "GoodsPrice.h"
#include "ReplyText.h"

namespace {

bool Readable(JsonField field) { return field != JsonField::WrongType; }

// Prices are shown through a signed reading of the amount; one above its range would show as
// a negative price.
bool ReadPrice(const Json::Value& element, const char* key, std::string& text) {
  unsigned amount = 0;
  // Absent reads as 0; an amount above INT_MAX, such as 2147483648, fails the whole reply.
  if (!Readable(GetJsonUInt(element, key, amount)) || amount > INT_MAX) return false;
  text = FormatPrice(amount);
  return true;
}

bool CarriesGoodsMembers(const Json::Value& element) {
  for (const char* key : {"goods_id", "goods_name", "goods_thumbnail_url", "bigimage_url",
                          "min_group_price", "discount_price", "single_url", "group_url"})
    if (FindJsonMember(element, key)) return true;
  return false;
}

bool ReadGoodsItem(const Json::Value& element, ListedGoods& item) {
  return element.isObject() && Readable(GetJsonInt64(element, "goods_id", item.goodsId)) &&
         Readable(GetJsonString(element, "goods_name", item.name)) &&
         Readable(GetJsonString(element, "goods_thumbnail_url", item.thumbnailUrl)) &&
         Readable(GetJsonString(element, "bigimage_url", item.bigImageUrl)) &&
         ReadPrice(element, "min_group_price", item.orgPriceText) &&
         ReadPrice(element, "discount_price", item.curPriceText) &&
         Readable(GetJsonString(element, "single_url", item.singleUrl)) &&
         Readable(GetJsonString(element, "group_url", item.groupUrl));
}

// The list of a reply without "errcode"; Unreadable when it is of another shape.
GoodsListReply ReadList(const Json::Value& root) {
  GoodsListReply reply;
  if (!root.isObject()) return reply;
  const Json::Value& result = GetJsonMember(root, "result");
  if (!result.isNull() && !result.isObject()) return reply;
  if (!Readable(GetJsonString(result, "timestamp", reply.timestamp))) return GoodsListReply{};
  const Json::Value& list = GetJsonMember(result, "list");
  if (!list.isNull() && !list.isArray()) return GoodsListReply{};
  reply.goods.reserve(std::min<std::size_t>(list.size(), kMaxGoods));
  for (const Json::Value& element : list) {
    // Goods beyond kMaxGoods are not read at all, and the reply still counts as accepted.
    if (reply.goods.size() == kMaxGoods) break;
    ListedGoods item;
    // One unreadable element, including one that is no object, makes the whole reply unreadable.
    if (!ReadGoodsItem(element, item)) return GoodsListReply{};
    // An object with none of the goods' members has read as all defaults and is passed over.
    if (CarriesGoodsMembers(element)) reply.goods.push_back(std::move(item));
  }
  reply.kind = ReplyKind::Accepted;
  return reply;
}

}  // namespace

GoodsListReply ReadGoodsList(std::string_view body) {
  Json::Value tree;
  // The tree is local, so it is freed here on the reading thread.
  return ReadGoodsList(body, tree);
}

GoodsListReply ReadGoodsList(std::string_view body, Json::Value& tree) {
  if (!ParseAnsiReply(body, tree, kGoodsListBound)) return {};
  if (FindJsonMember(tree, "errcode")) return {ReplyKind::Refused, {}, {}};
  return ReadList(tree);
}
