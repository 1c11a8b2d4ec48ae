#pragma once
// The reply of the signed login request: UTF-8 JSON from the API server, outside input. A
// reply that does not convert or parse, is no object, or holds a member of another type than
// the login reads, counts as unreadable; nothing here throws.

#include <cstdint>
#include <string>
#include <string_view>

#include "ReplyKind.h"
#include "foundation/JsonReply.h"

// Its nickname may be as long as the reply bound allows (the title bar shows it cut), so the
// reply is read off the UI thread and its bytes are not bound beyond the reply's.
constexpr JsonReplyBound kLoginReplyBound{kReplyBound.values, SIZE_MAX};

struct LoginReply {
  ReplyKind kind = ReplyKind::Unreadable;
  int errcode = 0;  // Refused
  // Accepted: missing members read as empty texts and 0.
  std::string nickname;  // ANSI code page
  std::string headImgUrl;
  std::string token;
  int sex = 0;
};

// The body (UTF-8), converted to the ANSI code page and read. Any thread.
LoginReply ReadLogin(std::string_view body);
