/*
 * Computes the step on which the highlight stops so that it lands on the prize's cell.
 */
#include "LotterySpin.h"

unsigned SpinIdOf(unsigned id) { return id < 2 * kSpinCells ? id : id % kSpinCells + kSpinCells; }

unsigned SpinTargetFor(unsigned id, unsigned steps) {
  const unsigned extraTurns = steps < kSlowDownStep ? 3 * kSpinCells : 0;
  return SpinIdOf(id) + steps + (kSpinCells - steps % kSpinCells) + extraTurns;
}
