// The lottery's reply readers on arbitrary text: the configuration, draw and progress readers
// never fault or throw, and whatever a draw reply holds, the spin it aims stops on the drawn
// id's cell within the turns a reply may add.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pages/LotteryReplies.h"
#include "pages/LotterySpin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto config = ReadLotteryConfig(text.c_str()); config && !config->refused) {
    for (const LotteryItem& item : config->items)
      if (SpinIdOf(static_cast<unsigned>(item.id)) >= 2 * kSpinCells) std::abort();
  }
  const DrawOutcome draw = ReadDrawReply(text.c_str());
  if (draw.kind == DrawOutcome::Drawn) {
    for (unsigned steps : {0u, 5u, 47u, 48u, 60u, 1000u}) {
      const unsigned target = SpinTargetFor(draw.id, steps);
      if (target % kSpinCells != draw.id % kSpinCells || target <= steps ||
          target > steps + 3 * kSpinCells + 3 * kSpinCells)
        std::abort();
    }
  }
  ReadProgressReply(text.c_str());
  return 0;
}
