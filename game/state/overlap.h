#pragma once

#include "game/state/form.h"

namespace graviks {

// Boxes a and b overlap when each reaches strictly past the other's near edge on both axes.
// The sums are single precision, so boxes that only touch do not overlap.
inline bool overlaps(const Box& a, const Box& b) {
  return a.left + a.width > b.left && b.left + b.width > a.left && a.top + a.height > b.top &&
         b.top + b.height > a.top;
}

}  // namespace graviks
