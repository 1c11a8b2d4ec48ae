#include "GoodsListReply.h"

#include <climits>

#include "foundation/JsonReply.h"

namespace {

bool Readable(JsonField field) { return field != JsonField::WrongType; }

// Prices are shown through a signed reading of the amount; one above its range would show as
// a negative price.
bool ReadPrice(const Json::Value& element, const char* key, std::string& text) {
  unsigned amount = 0;
  if (!Readable(GetJsonUInt(element, key, amount)) || amount > INT_MAX) return false;
  text = CGoodsPage::FormatPrice(amount);
  return true;
}

bool ReadGoodsItem(const Json::Value& element, CGoodsPage::GoodsItem& item) {
  return element.isObject() && Readable(GetJsonInt64(element, "goods_id", item.goodsId)) &&
         Readable(GetJsonString(element, "goods_name", item.name)) &&
         Readable(GetJsonString(element, "goods_thumbnail_url", item.thumbnailUrl)) &&
         Readable(GetJsonString(element, "bigimage_url", item.bigImageUrl)) &&
         ReadPrice(element, "min_group_price", item.orgPriceText) &&
         ReadPrice(element, "discount_price", item.curPriceText) &&
         Readable(GetJsonString(element, "single_url", item.singleUrl)) &&
         Readable(GetJsonString(element, "group_url", item.groupUrl));
}

}  // namespace

std::optional<GoodsListReply> ReadGoodsListReply(const Json::Value& root) {
  if (!root.isObject()) return std::nullopt;
  const Json::Value& result = GetJsonMember(root, "result");
  if (!result.isNull() && !result.isObject()) return std::nullopt;
  GoodsListReply reply;
  if (!Readable(GetJsonString(result, "timestamp", reply.timestamp))) return std::nullopt;
  const Json::Value& list = GetJsonMember(result, "list");
  if (!list.isNull() && !list.isArray()) return std::nullopt;
  reply.goods.reserve(list.size());
  for (const Json::Value& element : list) {
    CGoodsPage::GoodsItem item;
    if (!ReadGoodsItem(element, item)) return std::nullopt;
    reply.goods.push_back(std::move(item));
  }
  return reply;
}
