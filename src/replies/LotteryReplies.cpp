/*
 * Reads three lottery replies by parsing each into an object and reading members so that an absent
 * one keeps its default and one of another type makes the reply unreadable. The config and draw
 * replies treat an "errcode" member as refusal. The config reads up to kMaxPrizeItems items, the
 * draw fills its optional counts only when present, and the progress reply requires
 * chance_available.
 */
#include "LotteryReplies.h"

#include <cstdint>

#include "ReplyText.h"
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
  // A JSON bool is taken as is; otherwise the member must read as a 64-bit integer, so 2 gives
  // true and an absent member gives false.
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
  return false;
}

std::optional<LotteryItem> ReadItem(const Json::Value& item) {
  if (!item.isObject()) return std::nullopt;
  LotteryItem read;
  if (!Read(GetJsonInt, item, "id", read.id) ||
      !Read(GetJsonInt, item, "prizeType", read.prizeType) ||
      !Read(GetJsonString, item, "prizeImage", read.prizeImage) ||
      !Read(GetJsonString, item, "prizeIcon", read.prizeIcon))
    return std::nullopt;
  return read;
}

bool ParseObject(std::string_view text, Json::Value& root) {
  return ParseJsonReply(text, root) && root.isObject();
}

LotteryConfigReply ReadConfig(const Json::Value& root) {
  LotteryConfigReply config;
  if (!Read(GetJsonString, root, "itemsHash", config.itemsHash)) return {};
  const Json::Value* items = FindJsonMember(root, "items");
  if (items && !items->isArray()) return {};
  if (items) {
    for (const Json::Value& item : *items) {
      // Items past kMaxPrizeItems are not read, and the config is still accepted.
      if (config.items.size() == kMaxPrizeItems) break;
      std::optional<LotteryItem> read = ReadItem(item);
      // One item that is no object or has a member of another type discards the whole config.
      if (!read) return {};
      config.items.push_back(std::move(*read));
    }
  }
  config.kind = ReplyKind::Accepted;
  return config;
}

}  // namespace

LotteryConfigReply ReadLotteryConfig(std::string_view body) {
  Json::Value root;
  if (!ParseAnsiReply(body, root) || !root.isObject()) return {};
  if (FindJsonMember(root, "errcode")) return {ReplyKind::Refused, {}, {}};
  return ReadConfig(root);
}

DrawReply ReadDraw(std::string_view body) {
  DrawReply outcome;
  Json::Value root;
  if (!ParseObject(UpToZero(body), root)) return outcome;
  if (FindJsonMember(root, "errcode")) {
    // A refusal counts only when errcode and errmsg both read; either one of another type leaves
    // the reply unreadable.
    if (!Read(GetJsonInt, root, "errcode", outcome.errcode) ||
        !Read(GetJsonString, root, "errmsg", outcome.errmsg))
      return outcome;
    outcome.kind = ReplyKind::Refused;
    return outcome;
  }
  // An absent balance_money or chance_available leaves its optional empty rather than 0.
  if (!Read(GetJsonUInt, root, "id", outcome.id) || !ReadFlag(root, "prizeType", outcome.prize) ||
      !ReadPresent(root, "balance_money", outcome.balance) ||
      !ReadPresent(root, "chance_available", outcome.chances))
    return outcome;
  outcome.kind = ReplyKind::Accepted;
  return outcome;
}

ProgressReply ReadProgress(std::string_view body) {
  Json::Value root;
  if (!ParseObject(UpToZero(body), root) || !FindJsonMember(root, "chance_available")) return {};
  ProgressReply progress;
  // chance_available must be present and an int; balance_money may be absent and then keeps its
  // default.
  if (GetJsonInt(root, "chance_available", progress.chances) != JsonField::Read ||
      !Read(GetJsonInt, root, "balance_money", progress.balance))
    return {};
  progress.kind = ReplyKind::Accepted;
  return progress;
}
