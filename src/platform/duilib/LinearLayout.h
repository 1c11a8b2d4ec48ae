#pragma once
// The one rule both linear layouts share: along the main axis every child takes its fixed
// extent, the rest is split evenly among the children without one.

#include <vector>

namespace DuiLib {

// The extents of the children along the axis, given their fixed extents (0: none, so a share
// of the rest; -1: a hidden child, which takes nothing).
std::vector<int> SplitExtent(int available, const std::vector<int>& fixed);

}  // namespace DuiLib
