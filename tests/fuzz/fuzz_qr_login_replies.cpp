// The readers of the QR-code login's replies on arbitrary bodies: none faults or throws, the
// uuid and the code keep to their lengths, and what is accepted is never empty.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replies/QrLoginReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const QrPageReply page = ReadQrPage(body);
  if (page.uuid.size() > 16 || (page.kind == ReplyKind::Accepted) == page.uuid.empty())
    std::abort();
  ReadScanPoll(body);
  const ConfirmPollReply confirm = ReadConfirmPoll(body);
  if (confirm.code.size() > 32 || (confirm.kind == ReplyKind::Accepted) == confirm.code.empty())
    std::abort();
  const CodeExchangeReply exchange = ReadCodeExchange(body);
  if ((exchange.kind == ReplyKind::Accepted) == exchange.token.empty()) std::abort();
  return 0;
}
