#pragma once
// Readers of the lottery's three server replies. A reply is outside input: each reader takes it
// whole or not at all, so a member of another JSON type than expected (which jsoncpp's own
// conversions would throw on) refuses the reply instead of applying part of it. Absent members
// read as jsoncpp reads null: 0, false or "".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReplyKind.h"

struct LotteryItem {
  int id = 0;
  int prizeType = 0;  // 0 marks the no-prize item
  std::string prizeImage;
  std::string prizeIcon;
};

// Eight cells show prizes and a draw names one by its id; a thousand items leave any real
// lottery room, and the items after them are not read, as the pictures a configuration may
// save are bounded.
constexpr std::size_t kMaxPrizeItems = 1000;

struct LotteryConfigReply {
  ReplyKind kind = ReplyKind::Unreadable;  // Refused: the reply carries "errcode"
  // Accepted:
  std::string itemsHash;
  std::vector<LotteryItem> items;
};

// The configuration reply (UTF-8), converted to the ANSI code page and read.
LotteryConfigReply ReadLotteryConfig(std::string_view body);

struct DrawReply {
  ReplyKind kind = ReplyKind::Unreadable;
  // Accepted: the drawn item.
  unsigned id = 0;
  bool prize = false;
  // Absent when the reply lacks them: a draw that comes too late applies only what it carries.
  std::optional<int> balance;  // hundredths, negative when the account owes
  std::optional<int> chances;
  // Refused:
  int errcode = 0;
  std::string errmsg;  // UTF-8, as received
};

DrawReply ReadDraw(std::string_view body);

// Unreadable also when the reply lacks "chance_available".
struct ProgressReply {
  ReplyKind kind = ReplyKind::Unreadable;
  int chances = 0;
  int balance = 0;  // hundredths
};

ProgressReply ReadProgress(std::string_view body);
