/*
 * Reads the login reply. An "errcode" of integer type makes it refused with that code kept.
 * Otherwise nickname, headimg, token and sex are read, and any member of a wrong type leaves a
 * default, unreadable reply.
 */
#include "LoginReply.h"

#include <json/value.h>

#include "ReplyText.h"

namespace {

// "sex" is a boolean or a number; true or non-zero means 1.
bool ReadSex(const Json::Value& root, int& sex) {
  constexpr char kSex[] = "sex";
  const Json::Value* member = root.find(kSex, kSex + sizeof kSex - 1);
  if (!member || member->isNull()) return true;
  if (!member->isBool() && !member->isNumeric()) return false;
  // True or any non-zero number gives 1, so 2 gives 1 and 0 gives 0; absent or null keeps 0.
  sex = member->asBool() ? 1 : 0;
  return true;
}

}  // namespace

LoginReply ReadLogin(std::string_view body) {
  LoginReply reply;
  Json::Value root;
  if (!ParseAnsiReply(body, root, kLoginReplyBound) || !root.isObject()) return reply;
  switch (GetJsonInt(root, "errcode", reply.errcode)) {
    case JsonField::WrongType:
      return reply;
    case JsonField::Read:
      reply.kind = ReplyKind::Refused;
      return reply;
    case JsonField::Absent:
      break;
  }
  for (const auto& [key, out] :
       {std::pair{"nickname", &reply.nickname}, std::pair{"headimg", &reply.headImgUrl},
        std::pair{"token", &reply.token}}) {
    if (GetJsonString(root, key, *out) == JsonField::WrongType) return LoginReply{};
  }
  if (!ReadSex(root, reply.sex)) return LoginReply{};
  reply.kind = ReplyKind::Accepted;
  return reply;
}
