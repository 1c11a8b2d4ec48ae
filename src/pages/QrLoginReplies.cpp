/*
 * Pulls the QR uuid, the login code, the poll states and the exchanged token out of raw reply
 * bodies. Each reader searches by substring, and only in the text before the body's first zero
 * byte.
 */
#include "QrLoginReplies.h"

#include <json/value.h>

#include "foundation/JsonReply.h"

namespace {

constexpr char kQrPath[] = "/connect/qrcode/";
constexpr std::size_t kUuidLength = 16;
constexpr char kCodeMark[] = "window.wx_code='";
constexpr std::size_t kCodeLength = 32;

// The text as a C string sees it.
std::string UpToZero(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string After(const std::string& text, const std::string& mark, std::size_t length) {
  const std::string searched = UpToZero(text);
  const std::size_t at = searched.find(mark);
  if (at == std::string::npos) return "";
  // substr clips at the end of the text, so a mark followed only by "abc" yields "abc" rather than
  // length characters.
  return searched.substr(at + mark.size(), length);
}

bool Holds(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

std::string FindQrUuid(const std::string& page) { return After(page, kQrPath, kUuidLength); }

std::string FindWxCode(const std::string& body) { return After(body, kCodeMark, kCodeLength); }

ScanPoll ReadScanPoll(const std::string& body) {
  const std::string text = UpToZero(body);
  if (Holds(text, "404")) return ScanPoll::Scanned;
  if (Holds(text, "402")) return ScanPoll::Expired;
  return ScanPoll::NoNews;
}

ConfirmPoll ReadConfirmPoll(const std::string& body) {
  const std::string text = UpToZero(body);
  if (Holds(text, "403")) return ConfirmPoll::Cancelled;
  if (Holds(text, "402")) return ConfirmPoll::Expired;
  if (Holds(text, "405")) return ConfirmPoll::Confirmed;
  return ConfirmPoll::NoNews;
}

bool ReadExchangeToken(const std::string& body, std::string& token) {
  const std::string text = UpToZero(body);
  const std::size_t at = text.find("token");
  if (at == std::string::npos) return false;
  Json::Value object;
  // Starting two characters before the key takes in the opening brace and quote. In {"token":"x"}
  // the key sits at index 2, so parsing starts at 0; a key found at index 0 or 1 is parsed from
  // the start.
  const std::string from = text.substr(at < 2 ? 0 : at - 2);
  // The classic reader stops after the first value, so whatever follows the inner object in an
  // enclosing one is ignored.
  if (!ParseJsonReply(from.c_str(), object)) return false;
  std::string found;
  if (GetJsonString(object, "token", found) != JsonField::Read || found.empty()) return false;
  // The caller's token is written only on success.
  token = found;
  return true;
}
