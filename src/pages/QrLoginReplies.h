#pragma once
// What the QR-code login reads in the replies of WeChat's hosts and of the code exchange. The
// replies are outside input: each reader takes the text up to its first zero byte, finds what
// it looks for by plain substring search and never throws.

#include <string>

// At most 16 characters after the first "/connect/qrcode/" of the QR page; "" when none.
std::string FindQrUuid(const std::string& page);
// At most 32 characters after the first "window.wx_code='"; "" when none.
std::string FindWxCode(const std::string& body);

enum class ScanPoll { Scanned, Expired, NoNews };
// "404" scanned beats "402" expired, anywhere in the body.
ScanPoll ReadScanPoll(const std::string& body);

enum class ConfirmPoll { Cancelled, Expired, Confirmed, NoNews };
// "403" cancelled beats "402" expired, which beats "405" confirmed.
ConfirmPoll ReadConfirmPoll(const std::string& body);

// The token of a code-exchange reply: the object that begins with the key "token" (it may sit
// inside a larger one), read from two characters before the first "token". False unless that
// object's "token" is a non-empty text.
bool ReadExchangeToken(const std::string& body, std::string& token);
