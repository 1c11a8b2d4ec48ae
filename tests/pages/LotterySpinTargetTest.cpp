// Where a spin stops, without a window.

#include <gtest/gtest.h>

#include "pages/LotterySpin.h"

namespace {

// Every id stops on its own cell within the turns a reply adds, whatever the step it arrives
// at; ids below 16 spin exactly as they always did.
TEST(LotterySpinTargetTest, EveryIdStopsOnItsCellWithinTheTurns) {
  for (unsigned id :
       {0u, 1u, 7u, 8u, 10u, 15u, 16u, 23u, 1000u, 0x7FFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
    for (unsigned steps : {0u, 1u, 5u, 47u, 48u, 50u, 60u, 71u, 1000u}) {
      const unsigned target = SpinTargetFor(id, steps);
      EXPECT_EQ(target % 8, id % 8) << id << " at " << steps;
      EXPECT_GT(target, steps);
      EXPECT_LE(target, steps + 8 + 15 + (steps < 48 ? 24 : 0));
      if (id < 16) {
        EXPECT_EQ(target, id + steps + (8 - steps % 8) + (steps < 48 ? 24 : 0));
      }
    }
  }
  EXPECT_EQ(SpinTargetFor(2, 5), 34u);
  EXPECT_EQ(SpinTargetFor(5, 0), 37u);
  EXPECT_EQ(SpinTargetFor(0, 48), 56u);
  EXPECT_EQ(SpinTargetFor(3, 50), 59u);
  EXPECT_EQ(SpinTargetFor(1, 60), 65u);
}

}  // namespace
