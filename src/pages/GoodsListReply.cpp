/*
 * Reads a goods-list reply all or nothing. ReadGoodsListBody converts and parses the body, then
 * ReadGoodsListReply checks the shape of "result" and "list" and reads each element through
 * ReadGoodsItem. One element with a member of the wrong type voids the whole reply.
 */
#include "GoodsListReply.h"

#include <climits>

#include "foundation/JsonReply.h"
#include "foundation/TextConversion.h"

namespace {

// Only a wrong type fails; a missing member passes and keeps its default.
bool Readable(JsonField field) { return field != JsonField::WrongType; }

// Prices are shown through a signed reading of the amount; one above its range would show as
// a negative price.
bool ReadPrice(const Json::Value& element, const char* key, std::string& text) {
  unsigned amount = 0;
  // The amount is read unsigned and then held to INT_MAX: 2147483647 passes, while 2147483648
  // makes the whole reply unreadable.
  if (!Readable(GetJsonUInt(element, key, amount)) || amount > INT_MAX) return false;
  text = CGoodsPage::FormatPrice(amount);
  return true;
}

// An element counts as goods when any one of these eight keys is present, whatever its value.
bool CarriesGoodsMembers(const Json::Value& element) {
  for (const char* key : {"goods_id", "goods_name", "goods_thumbnail_url", "bigimage_url",
                          "min_group_price", "discount_price", "single_url", "group_url"})
    if (FindJsonMember(element, key)) return true;
  return false;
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
  // A missing "result" passes this check, as a missing "list" does below.
  if (!result.isNull() && !result.isObject()) return std::nullopt;
  GoodsListReply reply;
  if (!Readable(GetJsonString(result, "timestamp", reply.timestamp))) return std::nullopt;
  const Json::Value& list = GetJsonMember(result, "list");
  if (!list.isNull() && !list.isArray()) return std::nullopt;
  for (const Json::Value& element : list) {
    // The bound is tested before an element is read, so elements past the 100,000th are neither
    // checked nor kept, and a bad one there does not void the reply.
    if (reply.goods.size() == kMaxGoods) break;
    CGoodsPage::GoodsItem item;
    // Even an element that would have been passed over as no goods voids the reply when one of its
    // members has the wrong type.
    if (!ReadGoodsItem(element, item)) return std::nullopt;
    if (CarriesGoodsMembers(element)) reply.goods.push_back(std::move(item));
  }
  return reply;
}

std::optional<GoodsListReply> ReadGoodsListBody(const std::string& body) {
  // When the conversion gives nothing, the reply counts as unreadable without being parsed.
  const std::optional<std::string> text = TryUtf8ToAnsi(body);
  Json::Value root;
  if (!text || !ParseJsonReply(text->c_str(), root, kGoodsListBound) ||
      FindJsonMember(root, "errcode"))
    return std::nullopt;
  return ReadGoodsListReply(root);
}
