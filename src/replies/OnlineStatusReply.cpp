/*
 * Reads the online-status reply: a JSON object whose errcode is an integer is Refused, one without
 * errcode is Accepted, and anything else stays Unreadable.
 */
#include "OnlineStatusReply.h"

#include <json/value.h>

#include "ReplyText.h"
#include "foundation/JsonReply.h"

OnlineStatusReply ReadOnlineStatus(std::string_view body) {
  Json::Value root;
  if (!ParseAnsiReply(body, root) || !root.isObject()) return {};
  OnlineStatusReply status;
  switch (GetJsonInt(root, "errcode", status.errcode)) {
    case JsonField::WrongType:
      return {};
    case JsonField::Read:
      status.kind = ReplyKind::Refused;
      break;
    case JsonField::Absent:
      status.kind = ReplyKind::Accepted;
      break;
  }
  // The result is ignored, so a non-text errmsg never refuses the reply.
  GetJsonString(root, "errmsg", status.errmsg);
  return status;
}
