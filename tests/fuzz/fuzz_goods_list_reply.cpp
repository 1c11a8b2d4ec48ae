// The goods-list reply as the catalogue reads it, on arbitrary bodies: converted from UTF-8,
// parsed, and read into goods. Nothing faults or throws, a reply read is whole (every goods has
// both price texts) and holds no more goods than the bound, and only an accepted reply holds any.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "replies/GoodsListReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const GoodsListReply reply =
      ReadGoodsList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (reply.kind != ReplyKind::Accepted && (!reply.goods.empty() || !reply.timestamp.empty()))
    std::abort();
  if (reply.goods.size() > kMaxGoods) std::abort();
  for (const ListedGoods& goods : reply.goods) {
    if (goods.orgPriceText.empty() || goods.curPriceText.empty()) std::abort();
  }
  return 0;
}
