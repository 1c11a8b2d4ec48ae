#pragma once
// What the QR-code login reads in the replies of WeChat's hosts and of the code exchange. The
// replies are outside input: each reader takes the text up to its first zero byte, finds what
// it looks for by plain substring search and never throws.

#include <string>
#include <string_view>

#include "ReplyKind.h"

// The QR page (UTF-8, converted to the ANSI code page): Accepted with the at most 16 characters
// after its first "/connect/qrcode/"; Unreadable when none follow.
struct QrPageReply {
  ReplyKind kind = ReplyKind::Unreadable;
  std::string uuid;
};
QrPageReply ReadQrPage(std::string_view body);

// The scan poll: Accepted when the code was scanned ("404"), Refused when it expired ("402");
// "404" wins, anywhere in the body. Unreadable: no news.
struct ScanPollReply {
  ReplyKind kind = ReplyKind::Unreadable;
};
ScanPollReply ReadScanPoll(std::string_view body);

// The confirm poll: Refused when the login was cancelled ("403") or, beaten by that, the code
// expired ("402"); else Accepted when the user confirmed ("405") with the at most 32 characters
// after "window.wx_code='" as the code. Unreadable: no news, or a confirmation without a code.
struct ConfirmPollReply {
  ReplyKind kind = ReplyKind::Unreadable;
  bool expired = false;  // Refused: expired rather than cancelled
  std::string code;      // Accepted: never empty
};
ConfirmPollReply ReadConfirmPoll(std::string_view body);

// The code exchange: Accepted with the token of the object that begins with the key "token"
// (it may sit inside a larger one), read from two characters before the first "token", when it
// is a non-empty text; else Unreadable.
struct CodeExchangeReply {
  ReplyKind kind = ReplyKind::Unreadable;
  std::string token;
};
CodeExchangeReply ReadCodeExchange(std::string_view body);
