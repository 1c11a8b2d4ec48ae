// The login reply reader on arbitrary bodies: it never faults or throws (jsoncpp's conversions
// do on members of other types), and a reply it accepts carries no errcode.
#include <json/value.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/JsonReply.h"
#include "replies/LoginReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const LoginReply reply = ReadLogin(body);
  if (reply.kind == ReplyKind::Accepted) {
    Json::Value root;
    int errcode = 0;
    if (ParseJsonReply(body.c_str(), root, kLoginReplyBound) &&
        GetJsonInt(root, "errcode", errcode) == JsonField::Read)
      std::abort();
  }
  return 0;
}
