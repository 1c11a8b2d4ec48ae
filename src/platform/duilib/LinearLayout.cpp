/*
 * Sums the fixed extents and counts the flexible ones in one pass, then fills the result in the
 * children's order.
 */
#include "LinearLayout.h"

namespace DuiLib {

std::vector<int> SplitExtent(int available, const std::vector<int>& fixed) {
  int used = 0;
  int flexible = 0;
  for (int extent : fixed) {
    if (extent > 0) used += extent;
    if (extent == 0) ++flexible;
  }
  // Example: 100 over {30,0,0,-1} gives {30,35,35,0}; a remainder from the division is dropped.
  int share = flexible > 0 && available > used ? (available - used) / flexible : 0;
  std::vector<int> extents;
  extents.reserve(fixed.size());
  for (int extent : fixed) extents.push_back(extent > 0 ? extent : extent == 0 ? share : 0);
  return extents;
}

}  // namespace DuiLib
