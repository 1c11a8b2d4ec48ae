// The online-status reply on arbitrary bodies: reading never throws or faults, and only a
// refusal carries an errcode.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "replies/OnlineStatusReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const OnlineStatusReply reply =
      ReadOnlineStatus(std::string_view(reinterpret_cast<const char*>(data), size));
  if (reply.kind != ReplyKind::Refused && reply.errcode != 0) std::abort();
  return 0;
}
