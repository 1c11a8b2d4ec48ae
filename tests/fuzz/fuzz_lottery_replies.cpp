// The lottery's reply readers on arbitrary text: the configuration, draw and progress readers
// never fault or throw, and whatever a draw reply holds, the spin it aims stops on the drawn
// id's cell within the turns a reply may add.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pages/LotterySpin.h"
#include "replies/LotteryReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const LotteryConfigReply config = ReadLotteryConfig(text);
      config.kind == ReplyKind::Accepted) {
    if (config.items.size() > kMaxPrizeItems) std::abort();
    for (const LotteryItem& item : config.items)
      if (SpinIdOf(static_cast<unsigned>(item.id)) >= 2 * kSpinCells) std::abort();
  }
  const DrawReply draw = ReadDraw(text);
  if (draw.kind == ReplyKind::Accepted) {
    for (unsigned steps : {0u, 5u, 47u, 48u, 60u, 1000u}) {
      const unsigned target = SpinTargetFor(draw.id, steps);
      if (target % kSpinCells != draw.id % kSpinCells || target <= steps ||
          target > steps + 3 * kSpinCells + 3 * kSpinCells)
        std::abort();
    }
  }
  ReadProgress(text);
  return 0;
}
