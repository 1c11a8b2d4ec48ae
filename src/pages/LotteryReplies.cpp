/*
 * Turns the lottery server's JSON replies into the config, draw outcome and progress structures.
 * Each reader parses the text and insists on a top-level object. A member of the wrong type makes
 * the reply fail, while an absent member keeps the structure's default. A config or draw reply
 * that has an "errcode" member is taken as a refusal before its other members are read.
 */
#include "LotteryReplies.h"

#include <cstdint>

#include "foundation/JsonReply.h"

namespace {

// Absent keeps the zero value; false only for a member of another type.
template <typename T>
bool Read(JsonField (*getter)(const Json::Value&, const char*, T&), const Json::Value& object,
          const char* key, T& out) {
  return getter(object, key, out) != JsonField::WrongType;
}

// A flag: a number (non-zero is true) or a JSON bool.
bool ReadFlag(const Json::Value& object, const char* key, bool& out) {
  // A JSON bool is taken first. Otherwise the member goes through the int64 path, so "prizeType":
  // 2 gives true, 0 gives false, and a missing member leaves out unchanged and still succeeds.
  if (const Json::Value* member = FindJsonMember(object, key); member && member->isBool()) {
    out = member->asBool();
    return true;
  }
  std::int64_t number = 0;
  if (!Read(GetJsonInt64, object, key, number)) return false;
  out = number != 0;
  return true;
}

// An integer that stays empty when absent; false only for a member of another type.
bool ReadPresent(const Json::Value& object, const char* key, std::optional<int>& out) {
  int value = 0;
  switch (GetJsonInt(object, key, value)) {
    case JsonField::Read:
      out = value;
      return true;
    case JsonField::Absent:
      return true;
    case JsonField::WrongType:
      return false;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

std::optional<LotteryItem> ReadItem(const Json::Value& item) {
  if (!item.isObject()) return std::nullopt;
  LotteryItem read;
  // One member of the wrong type drops the whole item, and ReadLotteryConfig then rejects the
  // whole config.
  if (!Read(GetJsonInt, item, "id", read.id) ||
      !Read(GetJsonInt, item, "prizeType", read.prizeType) ||
      !Read(GetJsonString, item, "prizeImage", read.prizeImage) ||
      !Read(GetJsonString, item, "prizeIcon", read.prizeIcon))
    return std::nullopt;
  return read;
}

bool ParseObject(const char* text, Json::Value& root) {
  return ParseJsonReply(text, root) && root.isObject();
}

}  // namespace

std::optional<LotteryConfig> ReadLotteryConfig(const char* text) {
  Json::Value root;
  if (!ParseObject(text, root)) return std::nullopt;
  LotteryConfig config;
  if (FindJsonMember(root, "errcode")) {
    config.refused = true;
    return config;
  }
  if (!Read(GetJsonString, root, "itemsHash", config.itemsHash)) return std::nullopt;
  const Json::Value* items = FindJsonMember(root, "items");
  // With no items member the config is still valid, with an empty list.
  if (!items) return config;
  if (!items->isArray()) return std::nullopt;
  for (const Json::Value& item : *items) {
    // Items past kMaxPrizeItems are never read, so a malformed item beyond the limit does not fail
    // the config.
    if (config.items.size() == kMaxPrizeItems) break;
    std::optional<LotteryItem> read = ReadItem(item);
    if (!read) return std::nullopt;
    config.items.push_back(std::move(*read));
  }
  return config;
}

DrawOutcome ReadDrawReply(const char* text) {
  DrawOutcome outcome;
  Json::Value root;
  if (!ParseObject(text, root)) return outcome;
  if (FindJsonMember(root, "errcode")) {
    // If errcode or errmsg has the wrong type, kind keeps its constructed value, so the reply
    // counts as neither refused nor drawn.
    if (!Read(GetJsonInt, root, "errcode", outcome.errcode) ||
        !Read(GetJsonString, root, "errmsg", outcome.errmsg))
      return outcome;
    outcome.kind = DrawOutcome::Refused;
    return outcome;
  }
  if (!Read(GetJsonUInt, root, "id", outcome.id) || !ReadFlag(root, "prizeType", outcome.prize) ||
      !ReadPresent(root, "balance_money", outcome.balance) ||
      !ReadPresent(root, "chance_available", outcome.chances))
    return outcome;
  outcome.kind = DrawOutcome::Drawn;
  return outcome;
}

std::optional<LotteryProgress> ReadProgressReply(const char* text) {
  Json::Value root;
  // Here chance_available is required and must be an int, while balance_money may be absent.
  if (!ParseObject(text, root) || !FindJsonMember(root, "chance_available")) return std::nullopt;
  LotteryProgress progress;
  if (GetJsonInt(root, "chance_available", progress.chances) != JsonField::Read ||
      !Read(GetJsonInt, root, "balance_money", progress.balance))
    return std::nullopt;
  return progress;
}
