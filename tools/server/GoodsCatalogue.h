#pragma once
// The generated goods: Chinese names, prices in hundredths of a yuan, 64-bit ids. The same
// count always gives the same goods, so that tests and the demo can rely on them.

#include <cstdint>
#include <string>
#include <vector>

struct Goods {
  std::int64_t id;
  std::string name;             // UTF-8
  std::uint32_t discountPrice;  // "discount_price": the current price
  std::uint32_t groupPrice;     // "min_group_price": the full price
};

std::vector<Goods> MakeGoods(int count);
// The goods whose id this is; its index in MakeGoods, or -1.
int GoodsIndexOfId(std::int64_t id, int count);
