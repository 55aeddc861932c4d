// SPDX-License-Identifier: MIT
// A broad phase for the rock-to-rock bounce: finds the visible rocks that a rock overlaps without
// comparing it with every rock of a large field.
#pragma once

#include <cstdint>
#include <vector>

#include "game/state/form.h"
#include "game/state/overlap.h"

namespace graviks {

// Serves one drift tick, which moves the rocks one at a time in index order. The grid files
// every visible rock under the cell of its top-left corner and follows each rock as it moves, so
// that it always knows where every rock stands at that moment of the tick.
class RockGrid {
 public:
  // Files every visible rock where it stands now.
  explicit RockGrid(const std::vector<Picture>& rocks);

  // Rock i has made its move: the visible rocks j != i that overlap it now, in index order.
  const std::vector<std::uint32_t>& movedAndOverlapping(std::uint32_t i);

 private:
  static constexpr std::uint32_t kFarOut = UINT32_MAX;  // bucket of rocks with no cell

  // A rock's edges are kept in its entry, which saves a trip to the rock array for the many
  // rocks that are near but do not overlap.
  struct Entry {
    Extent edges;
    std::int32_t next = -1;  // the next rock in the same bucket
    std::uint32_t bucket = kFarOut;
  };
  struct Cells {
    std::int64_t x0, y0, x1, y1;
  };

  // The bucket of the cell that holds the rock's top-left corner, or kFarOut.
  std::uint32_t bucketOf(const Picture& r, const Extent& e) const;
  // The cells where a rock overlapping e can have its top-left corner.
  bool reachOf(const Extent& e, Cells& out) const;
  std::uint32_t bucket(std::int64_t cx, std::int64_t cy) const;
  void file(std::uint32_t rock);
  void unfile(std::uint32_t rock);

  const std::vector<Picture>& rocks_;
  double perCell_ = 1;  // cells per twip
  float largest_ = 0;   // the largest width or height of a visible rock
  unsigned shift_ = 0;
  std::vector<std::int32_t> head_;  // per bucket, the first rock filed there
  std::vector<Entry> entries_;      // per rock
  std::vector<std::uint32_t> farOut_;
  std::vector<std::uint32_t> found_;
};

}  // namespace graviks
