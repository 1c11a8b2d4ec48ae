#pragma once
// The eight prizes of the lottery, numbered 0 to 7 in cell order; prize 7 is the no-prize item.

#include <array>
#include <cstdint>

struct Prize {
  int id;
  int prizeType;        // 0 no prize, 1 phone-bill credit, 2 goods
  const char* name;     // UTF-8
  std::int64_t credit;  // phone-bill credit in hundredths (type 1)
};

inline constexpr std::array<Prize, 8> kPrizes = {{
    {0, 1, "5元话费", 500},
    {1, 2, "蓝牙耳机", 0},
    {2, 1, "1元话费", 100},
    {3, 2, "保温杯", 0},
    {4, 1, "2元话费", 200},
    {5, 2, "充电宝", 0},
    {6, 1, "10元话费", 1000},
    {7, 0, "谢谢参与", 0},
}};
