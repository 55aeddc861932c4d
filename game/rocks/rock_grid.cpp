#include "game/rocks/rock_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "game/state/overlap.h"

namespace graviks {
namespace {

// Cells are twice as large as the largest rock, so a rock covers at most two cells a side; a
// rock that would cover more (sizes or places far out of the ordinary) is checked against every
// rock instead.
constexpr double kMaxSpan = 1;  // in cells
constexpr double kMaxCell = 1e15;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// floor() for values well inside the 64-bit range, without a call into the maths library.
std::int64_t floorToInt(double v) {
  const auto t = static_cast<std::int64_t>(v);
  return t - (static_cast<double>(t) > v ? 1 : 0);
}

}  // namespace

RockGrid::RockGrid(const std::vector<Picture>& rocks) : rocks_(rocks), seen_(rocks.size(), kNone) {
  std::size_t visible = 0;
  double cellSize = 1;
  for (const Picture& r : rocks) {
    if (!r.visible) continue;
    ++visible;
    if (std::isfinite(r.width) && std::isfinite(r.height)) {
      cellSize = std::max({cellSize, static_cast<double>(r.width), static_cast<double>(r.height)});
    }
  }
  perCell_ = 1 / (2 * cellSize);
  const auto buckets = std::bit_ceil(std::max<std::size_t>(64, visible * 4));
  shift_ = static_cast<unsigned>(64 - std::countr_zero(buckets));
  for (Index* index : {&before_, &after_}) {
    index->head.assign(buckets, -1);
    index->entries.reserve(visible * 4);
  }
  for (std::uint32_t i = 0; i < rocks.size(); ++i) {
    Cells c{};
    if (rocks[i].visible) insert(before_, i, cellsOf(rocks[i], c) ? &c : nullptr);
  }
}

bool RockGrid::cellsOf(const Box& b, Cells& out) const {
  // The far edges are the single-precision sums that the overlap test compares, so that boxes
  // that overlap always share a cell.
  const double x0 = b.left * perCell_;
  const double y0 = b.top * perCell_;
  const double x1 = static_cast<float>(b.left + b.width) * perCell_;
  const double y1 = static_cast<float>(b.top + b.height) * perCell_;
  // Also false for NaN.
  if (!(std::fabs(x0) < kMaxCell && std::fabs(y0) < kMaxCell && x1 - x0 >= 0 && y1 - y0 >= 0 &&
        x1 - x0 <= kMaxSpan && y1 - y0 <= kMaxSpan)) {
    return false;
  }
  out = {floorToInt(x0), floorToInt(y0), floorToInt(x1), floorToInt(y1)};
  return true;
}

std::size_t RockGrid::bucket(std::int64_t cx, std::int64_t cy) const {
  const std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>((h * 0xD6E8FEB86659FD93ull) >> shift_);
}

void RockGrid::insert(Index& index, std::uint32_t rock, const Cells* cells) {
  if (cells == nullptr) {
    index.everywhere.push_back(rock);
    return;
  }
  const Cells& c = *cells;
  for (std::int64_t cy = c.y0; cy <= c.y1; ++cy) {
    for (std::int64_t cx = c.x0; cx <= c.x1; ++cx) {
      std::int32_t& head = index.head[bucket(cx, cy)];
      index.entries.push_back({rock, head});
      head = static_cast<std::int32_t>(index.entries.size() - 1);
    }
  }
}

void RockGrid::consider(std::uint32_t j, bool below, std::uint32_t i) {
  // Rocks below i are found where they stand now, the others where the tick found them.
  if (j == i || (j < i) != below || seen_[j] == i) return;
  seen_[j] = i;
  if (overlaps(rocks_[j], rocks_[i])) found_.push_back(j);
}

void RockGrid::collect(const Index& index, const Cells& cells, bool below, std::uint32_t i) {
  for (const std::uint32_t j : index.everywhere) consider(j, below, i);
  for (std::int64_t cy = cells.y0; cy <= cells.y1; ++cy) {
    for (std::int64_t cx = cells.x0; cx <= cells.x1; ++cx) {
      for (std::int32_t e = index.head[bucket(cx, cy)]; e >= 0;
           e = index.entries[static_cast<std::size_t>(e)].next) {
        consider(index.entries[static_cast<std::size_t>(e)].rock, below, i);
      }
    }
  }
}

const std::vector<std::uint32_t>& RockGrid::movedAndOverlapping(std::uint32_t i) {
  found_.clear();
  Cells cells{};
  const bool listed = cellsOf(rocks_[i], cells);
  if (listed) {
    collect(after_, cells, true, i);
    collect(before_, cells, false, i);
  } else {
    for (std::uint32_t j = 0; j < rocks_.size(); ++j) {
      if (rocks_[j].visible && j != i && overlaps(rocks_[j], rocks_[i])) found_.push_back(j);
    }
  }
  insert(after_, i, listed ? &cells : nullptr);
  std::sort(found_.begin(), found_.end());
  return found_;
}

}  // namespace graviks
