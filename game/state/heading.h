// SPDX-License-Identifier: MIT
#pragma once

namespace graviks {

struct Vec {
  double x = 0, y = 0;
};

// A vector of the given length from a start point towards a target that lies (dx, dy) away, as
// the aim line and the flight plan both build it: the vertical part from the arcsine of dy / dist,
// the horizontal part rebuilt from the length, its sign from `leftwards` alone. A target straight
// above, below or on the start gives (length, 0).
Vec heading(bool leftwards, float dx, float dy, double length);

}  // namespace graviks
