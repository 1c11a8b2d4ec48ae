// The readers of the QR-code login's replies on arbitrary bodies: none faults or throws, the
// uuid and the code keep to their lengths, and a token that is found is never empty.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pages/QrLoginReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  if (FindQrUuid(body).size() > 16) std::abort();
  if (FindWxCode(body).size() > 32) std::abort();
  ReadScanPoll(body);
  ReadConfirmPoll(body);
  std::string token;
  if (ReadExchangeToken(body, token) && token.empty()) std::abort();
  return 0;
}
