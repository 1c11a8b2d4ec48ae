#include "AccountPage.h"

#include "foundation/JsonReply.h"
#include "foundation/TextConversion.h"
#include "foundation/UrlText.h"

std::optional<OnlineStatusReply> ReadOnlineStatusReply(const char* body) {
  if (!body) return std::nullopt;
  const std::optional<std::string> text = TryUtf8ToAnsi(body);
  Json::Value reply;
  if (!text || !ParseJsonReply(text->c_str(), reply) || !reply.isObject()) return std::nullopt;
  OnlineStatusReply status;
  if (GetJsonInt(reply, "errcode", status.errcode) == JsonField::WrongType) return std::nullopt;
  GetJsonString(reply, "errmsg", status.errmsg);
  return status;
}

std::string AccountPageUrl(const std::string& apiBase, int type, const std::string& token) {
  return apiBase + "/auth.html?type=" + std::to_string(type) +
         "&token=" + EscapeUrlBreakers(token, "&");
}
