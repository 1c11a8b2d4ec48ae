// The goods-list reply as the catalogue reads it, on arbitrary bodies: converted from UTF-8,
// parsed, and read into goods. Nothing faults or throws, a reply read is whole (every goods has
// both price texts) and holds no more goods than the bound.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "pages/GoodsListReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The page reads the body as zero-terminated text, as the HTTP client hands it over.
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::optional<GoodsListReply> reply = ReadGoodsListBody(body.c_str());
  if (!reply) return 0;
  if (reply->goods.size() > kMaxGoods) std::abort();
  for (const CGoodsPage::GoodsItem& goods : reply->goods) {
    if (goods.orgPriceText.empty() || goods.curPriceText.empty()) std::abort();
    if (goods.imageState != CGoodsPage::GoodsItem::kNoPicture || !goods.localThumbPath.empty())
      std::abort();
  }
  return 0;
}
