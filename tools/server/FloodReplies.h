#pragma once
// Replies as large as the program takes (its reply bound, 16 MiB), made of the smallest values a
// list can hold, to show what one reply may cost the program: the goods list or the lottery's
// items filled with empty objects {} or zeros, or with real-looking goods.

#include <string>

// The program's reply bound: a body up to this size is received whole.
constexpr std::size_t kFloodBytes = 16u << 20;

// kind: "objects", "zeros" or "goods" (the goods list only); "" for an unknown kind. The goods
// kind's pictures are under apiBase, their pages under origin.
std::string FloodedGoodsList(const std::string& kind, const std::string& timestamp,
                             const std::string& origin, const std::string& apiBase);
std::string FloodedLotteryInfo(const std::string& kind);
