// SPDX-License-Identifier: MIT
#pragma once

#include "game/state/form.h"

namespace graviks {

// A box by its four edges; the far edges are the single-precision sums left + width and
// top + height.
struct Extent {
  float left, top, right, bottom;
};

inline Extent extentOf(const Box& b) {
  return {b.left, b.top, b.left + b.width, b.top + b.height};
}

// Boxes a and b overlap when each reaches strictly past the other's near edge on both axes, so
// boxes that only touch do not overlap. All four comparisons are made every time, which also
// spares the processor three hard-to-predict branches in the rock field's inner loops.
inline bool overlaps(const Extent& a, const Extent& b) {
  return (a.right > b.left) & (b.right > a.left) & (a.bottom > b.top) & (b.bottom > a.top);
}

inline bool overlaps(const Box& a, const Box& b) {
  return overlaps(extentOf(a), extentOf(b));
}

}  // namespace graviks
