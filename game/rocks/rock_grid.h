// A broad phase for the rock-to-rock bounce: finds the visible rocks that a rock overlaps without
// comparing it with every rock of a large field.
#pragma once

#include <cstdint>
#include <vector>

#include "game/state/form.h"

namespace graviks {

// Serves one drift tick. The tick moves the rocks one at a time in index order, so when rock i
// asks, rocks below i stand where their move of this tick put them and rocks above i stand where
// the tick found them. The grid keeps the two apart: one index of the field as it was at the
// start, and one that receives each rock after its move.
class RockGrid {
 public:
  // Indexes every visible rock where it stands now.
  explicit RockGrid(const std::vector<Picture>& rocks);

  // Rock i has made its move: the visible rocks j != i that overlap it now, in index order.
  // Records rock i's new place for the rocks after it.
  const std::vector<std::uint32_t>& movedAndOverlapping(std::uint32_t i);

 private:
  struct Entry {
    std::uint32_t rock;
    std::int32_t next;
  };
  struct Cells {
    std::int64_t x0, y0, x1, y1;
  };
  struct Index {
    std::vector<std::int32_t> head;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> everywhere;  // rocks whose cells cannot be listed
  };

  bool cellsOf(const Box& b, Cells& out) const;
  std::size_t bucket(std::int64_t cx, std::int64_t cy) const;
  // Files the rock under its cells, or under `everywhere` when cells is null.
  void insert(Index& index, std::uint32_t rock, const Cells* cells);
  void collect(const Index& index, const Cells& cells, bool below, std::uint32_t i);
  void consider(std::uint32_t j, bool below, std::uint32_t i);

  const std::vector<Picture>& rocks_;
  double perCell_ = 1;  // cells per twip
  unsigned shift_ = 0;
  Index before_, after_;
  std::vector<std::uint32_t> seen_;
  std::vector<std::uint32_t> found_;
};

}  // namespace graviks
