#pragma once
// The online-status check's reply, which decides whether an account page may open. It is outside
// input: reading it never throws, and a reply that cannot be read opens nothing.

#include <string>
#include <string_view>

#include "ReplyKind.h"

struct OnlineStatusReply {
  // Refused: the reply carries an integer "errcode" (any value; the session errors are the
  // shell's to tell). Unreadable: no JSON object, or an "errcode" of another type.
  ReplyKind kind = ReplyKind::Unreadable;
  int errcode = 0;     // 0 unless Refused
  std::string errmsg;  // ANSI code page; empty when absent or not text
};

// The body (UTF-8), converted to the ANSI code page and read.
OnlineStatusReply ReadOnlineStatus(std::string_view body);
