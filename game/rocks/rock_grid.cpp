// SPDX-License-Identifier: MIT
#include "game/rocks/rock_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace graviks {
namespace {

// Coordinates, in cells, beyond which a rock is not filed under a cell.
constexpr double kFarCells = 1e15;

// floor() for values well inside the 64-bit range, without a call into the maths library.
std::int64_t floorToInt(double v) {
  const auto t = static_cast<std::int64_t>(v);
  return t - (static_cast<double>(t) > v ? 1 : 0);
}

bool near(double v) {
  return std::fabs(v) < kFarCells;
}  // also false for NaN

}  // namespace

RockGrid::RockGrid(const std::vector<Picture>& rocks) : rocks_(rocks), entries_(rocks.size()) {
  std::size_t visible = 0;
  for (const Picture& r : rocks) {
    if (!r.visible) continue;
    ++visible;
    if (std::isfinite(r.width) && std::isfinite(r.height)) {
      largest_ = std::max({largest_, r.width, r.height});
    }
  }
  // With cells twice the largest rock, the cells to search are at most two a side.
  perCell_ = 1 / std::max(1.0, 2.0 * largest_);
  const auto buckets = std::bit_ceil(std::max<std::size_t>(64, visible * 2));
  shift_ = static_cast<unsigned>(64 - std::countr_zero(buckets));
  head_.assign(buckets, -1);
  for (std::uint32_t i = 0; i < rocks.size(); ++i) {
    if (!rocks[i].visible) continue;
    entries_[i].edges = extentOf(rocks[i]);
    entries_[i].bucket = bucketOf(rocks[i], entries_[i].edges);
    file(i);
  }
}

std::uint32_t RockGrid::bucketOf(const Picture& r, const Extent& e) const {
  // The cells searched reach only as far as the largest finite rock.
  if (!std::isfinite(r.width) || !std::isfinite(r.height)) return kFarOut;
  const double x = e.left * perCell_;
  const double y = e.top * perCell_;
  return near(x) && near(y) ? bucket(floorToInt(x), floorToInt(y)) : kFarOut;
}

bool RockGrid::reachOf(const Extent& e, Cells& out) const {
  // A rock j overlapping e has right(j) > left(e), so left(j) > left(e) - width(j), which is at
  // least left(e) - largest; and left(j) < right(e). Each step rounds monotonically, so j's
  // corner cell lies in the range computed here. The same holds downwards.
  const double x0 = (static_cast<double>(e.left) - largest_) * perCell_;
  const double y0 = (static_cast<double>(e.top) - largest_) * perCell_;
  const double x1 = e.right * perCell_;
  const double y1 = e.bottom * perCell_;
  // A rock far larger than the rest searches everything instead.
  if (!near(x0) || !near(y0) || !near(x1) || !near(y1) || x1 - x0 > 2 || y1 - y0 > 2) {
    return false;
  }
  out = {floorToInt(x0), floorToInt(y0), floorToInt(x1), floorToInt(y1)};
  return true;
}

std::uint32_t RockGrid::bucket(std::int64_t cx, std::int64_t cy) const {
  const std::uint64_t h =
      static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(cy);
  return static_cast<std::uint32_t>((h * 0xD6E8FEB86659FD93ull) >> shift_);
}

void RockGrid::file(std::uint32_t rock) {
  Entry& e = entries_[rock];
  if (e.bucket == kFarOut) {
    farOut_.push_back(rock);
    return;
  }
  e.next = head_[e.bucket];
  head_[e.bucket] = static_cast<std::int32_t>(rock);
}

void RockGrid::unfile(std::uint32_t rock) {
  const Entry& e = entries_[rock];
  if (e.bucket == kFarOut) {
    farOut_.erase(std::find(farOut_.begin(), farOut_.end(), rock));
    return;
  }
  std::int32_t* link = &head_[e.bucket];
  while (*link != static_cast<std::int32_t>(rock))
    link = &entries_[static_cast<std::size_t>(*link)].next;
  *link = e.next;
}

const std::vector<std::uint32_t>& RockGrid::movedAndOverlapping(std::uint32_t i) {
  // Follow rock i to its new place first; moves are small, so it mostly stays in its bucket.
  Entry& moved = entries_[i];
  moved.edges = extentOf(rocks_[i]);
  const std::uint32_t now = bucketOf(rocks_[i], moved.edges);
  if (now != moved.bucket) {
    unfile(i);
    moved.bucket = now;
    file(i);
  }

  found_.clear();
  Cells cells{};
  if (reachOf(moved.edges, cells)) {
    for (const std::uint32_t j : farOut_) {
      if (j != i && overlaps(entries_[j].edges, moved.edges)) found_.push_back(j);
    }
    for (std::int64_t cy = cells.y0; cy <= cells.y1; ++cy) {
      for (std::int64_t cx = cells.x0; cx <= cells.x1; ++cx) {
        for (std::int32_t j = head_[bucket(cx, cy)]; j >= 0;) {
          const Entry& e = entries_[static_cast<std::size_t>(j)];
          if (overlaps(e.edges, moved.edges) && j != static_cast<std::int32_t>(i)) {
            found_.push_back(static_cast<std::uint32_t>(j));
          }
          j = e.next;
        }
      }
    }
    // Distinct cells can share a bucket, so a rock can turn up twice.
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
  } else {
    for (std::uint32_t j = 0; j < rocks_.size(); ++j) {
      if (rocks_[j].visible && j != i && overlaps(extentOf(rocks_[j]), moved.edges)) {
        found_.push_back(j);
      }
    }
  }
  return found_;
}

}  // namespace graviks
