// The goods-list reply as the catalogue reads it, on arbitrary bodies: converted from UTF-8,
// parsed, and read into goods. Nothing faults or throws, and a reply read is whole: every goods
// has both price texts.
#include <json/value.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/JsonReply.h"
#include "foundation/TextConversion.h"
#include "pages/GoodsListReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The page reads the body as zero-terminated text, as the HTTP client hands it over.
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> text = TryUtf8ToAnsi(body);
  Json::Value root;
  if (!text || !ParseJsonReply(text->c_str(), root)) return 0;
  const std::optional<GoodsListReply> reply = ReadGoodsListReply(root);
  if (!reply) return 0;
  for (const CGoodsPage::GoodsItem& goods : reply->goods) {
    if (goods.orgPriceText.empty() || goods.curPriceText.empty()) std::abort();
    if (goods.imageState != CGoodsPage::GoodsItem::kNoPicture || !goods.localThumbPath.empty())
      std::abort();
  }
  return 0;
}
