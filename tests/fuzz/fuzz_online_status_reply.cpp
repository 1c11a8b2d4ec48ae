// The online-status reply on arbitrary bodies: reading never throws or faults.
#include <cstdint>
#include <string>

#include "shell/AccountPage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  ReadOnlineStatusReply(body.c_str());
  return 0;
}
