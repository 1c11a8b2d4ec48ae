/*
 * Builds oversized JSON reply bodies as raw text. Filled repeats one item, numbered from 0,
 * between a fixed head and tail until the next item would push the body past kFloodBytes. The two
 * public functions pick the head, the tail and the item from the kind.
 */
#include "FloodReplies.h"

#include <vector>

#include "GoodsCatalogue.h"

namespace {

// head, then the items joined by commas as long as the whole stays within the bound, then tail.
template <typename Item>
std::string Filled(const std::string& head, const std::string& tail, Item item) {
  std::string body = head;
  body.reserve(kFloodBytes);
  for (int i = 0;; ++i) {
    const std::string next = (i ? "," : "") + item(i);
    // The body with its tail stays within kFloodBytes. With "{}" items, each item after the first
    // adds 3 bytes, and the loop stops at the first item that would not fit.
    if (body.size() + next.size() + tail.size() > kFloodBytes) break;
    body += next;
  }
  return body + tail;
}

// The catalogue's goods in the list's own shape, over and over, with pictures of their own.
std::string GoodsItem(int i, const std::string& origin, const std::string& apiBase) {
  // The catalogue is built once on first use. Items past 1000 repeat it, while their picture index
  // also wraps at 1000.
  static const std::vector<Goods> catalogue = MakeGoods(1000);
  const Goods& goods = catalogue[i % catalogue.size()];
  const std::string picture = "\"" + apiBase + "/img/goods/" + std::to_string(i % 1000) + ".png\"";
  const std::string page = origin + "/shop/goods?goods_id=" + std::to_string(goods.id);
  return "{\"goods_id\":" + std::to_string(goods.id) + ",\"goods_name\":\"" + goods.name +
         "\",\"goods_thumbnail_url\":" + picture + ",\"bigimage_url\":" + picture +
         ",\"min_group_price\":" + std::to_string(goods.groupPrice) +
         ",\"discount_price\":" + std::to_string(goods.discountPrice) + ",\"single_url\":\"" +
         page + "\",\"group_url\":\"" + page + "&group=1\"}";
}

}  // namespace

std::string FloodedGoodsList(const std::string& kind, const std::string& timestamp,
                             const std::string& origin, const std::string& apiBase) {
  const std::string head = "{\"result\":{\"timestamp\":\"" + timestamp + "\",\"list\":[";
  if (kind == "objects") return Filled(head, "]}}", [](int) { return std::string("{}"); });
  if (kind == "zeros") return Filled(head, "]}}", [](int) { return std::string("0"); });
  if (kind == "goods")
    return Filled(head, "]}}", [&](int i) { return GoodsItem(i, origin, apiBase); });
  // An unknown kind gives an empty string.
  return "";
}

std::string FloodedLotteryInfo(const std::string& kind) {
  const std::string head = "{\"itemsHash\":\"flood-" + kind + "\",\"items\":[";
  if (kind == "objects") return Filled(head, "]}", [](int) { return std::string("{}"); });
  // The lottery list has no goods kind, so "goods" gives an empty string here.
  if (kind == "zeros") return Filled(head, "]}", [](int) { return std::string("0"); });
  return "";
}
