// SPDX-License-Identifier: MIT
#include "game/state/heading.h"

#include <cmath>

#include "game/state/maths.h"

namespace graviks {

// A degenerate vector (dx = dy = 0) has dist 0, and a purely vertical one makes s = ±1; either
// would divide by zero below, so the guard leaves angle 0 for them.
Vec heading(bool leftwards, float dx, float dy, double length) {
  const double dist = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  double angle = 0;
  if (dist + dy != 0 && dist - dy != 0) {
    const double s = dy / dist;
    // Arcsine by way of atan(s / sqrt(1 - s²)): for s = 0.6 that is atan(0.6 / 0.8) = atan(0.75),
    // whose sine is 0.6 again.
    angle = maths::atan(s / std::sqrt(-s * s + 1));
  }
  Vec v;
  v.y = maths::sin(angle) * length;
  // Never negative, so the horizontal sign comes from leftwards alone.
  v.x = std::sqrt(length * length - v.y * v.y);
  if (leftwards) v.x = v.x * -1;
  return v;
}

}  // namespace graviks
