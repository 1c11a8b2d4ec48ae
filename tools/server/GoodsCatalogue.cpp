/*
 * Builds a repeatable goods catalogue from fixed word lists and arithmetic on the index, and maps
 * an id back to its index. Ids are kFirstId plus index times kIdStep, so GoodsIndexOfId inverts
 * MakeGoods by subtraction and division, without a table; callers pass both the same count.
 */
#include "GoodsCatalogue.h"

#include <array>

namespace {

constexpr std::int64_t kFirstId = 9100000000001;  // beyond 32 bits on purpose
constexpr std::int64_t kIdStep = 7919;

const std::array<const char*, 8> kKinds = {"加厚",   "便携", "家用",   "大容量",
                                           "多功能", "简约", "北欧风", "加大号"};
const std::array<const char*, 12> kProducts = {"保温杯",     "蓝牙耳机", "纯棉毛巾", "手机支架",
                                               "不锈钢餐具", "LED台灯",  "收纳盒",   "运动水壶",
                                               "护手霜",     "抽纸",     "数据线",   "折叠雨伞"};
const std::array<const char*, 5> kPacks = {"1件装", "2件装", "3只装", "家庭装", "礼盒装"};

}  // namespace

std::vector<Goods> MakeGoods(int count) {
  std::vector<Goods> goods;
  for (int i = 0; i < count; ++i) {
    // The discount is 190 plus (i * 737 mod 9000), so it runs from 190 to 9189. The group price
    // adds 500 + (i * 311 mod 3000), so it is always higher. For i = 1 this gives 927 and 1738.
    const std::uint32_t discount = 190 + static_cast<std::uint32_t>(i * 737 % 9000);
    std::string name = std::string(kKinds[i % kKinds.size()]) + kProducts[i % kProducts.size()] +
                       " " + kPacks[i % kPacks.size()] + " 第" + std::to_string(i + 1) + "款";
    goods.push_back({kFirstId + i * kIdStep, std::move(name), discount,
                     discount + 500 + static_cast<std::uint32_t>(i * 311 % 3000)});
  }
  return goods;
}

int GoodsIndexOfId(std::int64_t id, int count) {
  const std::int64_t offset = id - kFirstId;
  // Rejects ids below the first, ids between steps, and ids at or past count. For example,
  // kFirstId + 2 * 7919 gives 2 when count is 3, and -1 when count is 2.
  if (offset < 0 || offset % kIdStep != 0 || offset / kIdStep >= count) return -1;
  return static_cast<int>(offset / kIdStep);
}
