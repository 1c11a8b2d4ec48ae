/*
 * Reads the QR-code login replies by substring search. Only the QR page is converted to the ANSI
 * code page; the polls and the code exchange read the raw bytes up to the first zero. Only the
 * code exchange parses JSON, and only from just before its first "token". A reader that finds
 * nothing returns its default, Unreadable, reply.
 */
#include "QrLoginReplies.h"

#include <json/value.h>

#include "ReplyText.h"
#include "foundation/JsonReply.h"

namespace {

constexpr std::string_view kQrPath = "/connect/qrcode/";
constexpr std::size_t kUuidLength = 16;
constexpr std::string_view kCodeMark = "window.wx_code='";
constexpr std::size_t kCodeLength = 32;

// At most length characters after the first mark; "" when none.
std::string After(std::string_view text, std::string_view mark, std::size_t length) {
  const std::size_t at = text.find(mark);
  if (at == std::string_view::npos) return "";
  // The mark was found, so the start is at most the text's end; substr then stops there. For
  // example, "/connect/qrcode/abc" gives "abc", three characters rather than 16.
  return std::string(text.substr(at + mark.size(), length));
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

QrPageReply ReadQrPage(std::string_view body) {
  const AnsiReplyText text(body);
  QrPageReply reply;
  if (!text.Text()) return reply;
  reply.uuid = After(*text.Text(), kQrPath, kUuidLength);
  if (!reply.uuid.empty()) reply.kind = ReplyKind::Accepted;
  return reply;
}

ScanPollReply ReadScanPoll(std::string_view body) {
  const std::string_view text = UpToZero(body);
  // "404" is tested first, so a body holding both codes is Accepted.
  if (Holds(text, "404")) return {ReplyKind::Accepted};
  if (Holds(text, "402")) return {ReplyKind::Refused};
  return {};
}

ConfirmPollReply ReadConfirmPoll(std::string_view body) {
  const std::string_view text = UpToZero(body);
  ConfirmPollReply reply;
  if (Holds(text, "403") || Holds(text, "402")) {
    reply.kind = ReplyKind::Refused;
    // A body holding both 403 and 402 counts as cancelled; expired only when 402 appears alone.
    reply.expired = !Holds(text, "403");
  } else if (Holds(text, "405")) {
    reply.code = After(text, kCodeMark, kCodeLength);
    if (!reply.code.empty()) reply.kind = ReplyKind::Accepted;
  }
  return reply;
}

CodeExchangeReply ReadCodeExchange(std::string_view body) {
  const std::string_view text = UpToZero(body);
  CodeExchangeReply reply;
  const std::size_t at = text.find("token");
  if (at == std::string_view::npos) return reply;
  Json::Value object;
  // Two characters back covers the brace and quote in {"token":...}: "token" found at 2 parses
  // from 0; a find at 0 or 1 parses from the start.
  if (!ParseJsonReply(text.substr(at < 2 ? 0 : at - 2), object) ||
      GetJsonString(object, "token", reply.token) != JsonField::Read || reply.token.empty())
    return CodeExchangeReply{};
  reply.kind = ReplyKind::Accepted;
  return reply;
}
