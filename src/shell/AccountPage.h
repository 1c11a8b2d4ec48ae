#pragma once
// The account pages (auth.html) open only after the online-status check says the session is
// still valid. The check's reply is outside input: reading it never throws, and a reply that
// cannot be read opens nothing.

#include <optional>
#include <string>

struct OnlineStatusReply {
  int errcode = 0;     // 0 when the reply has none
  std::string errmsg;  // ANSI code page; empty when absent or not text
};

// The reply body (UTF-8). Nothing when it is no JSON object or its "errcode" is not an integer.
std::optional<OnlineStatusReply> ReadOnlineStatusReply(const char* body);

// type 1: lottery history and phone-bill balance; type 2: exchange history and prize exchange.
// A plain token goes out as it is; what would end or split the URL is escaped.
std::string AccountPageUrl(const std::string& apiBase, int type, const std::string& token);
