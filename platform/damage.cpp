// SPDX-License-Identifier: MIT
#include "platform/damage.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace graviks::platform {
namespace {

// More changed boxes than this are first gathered into bands across the output, and more bands
// than this are drawn as the whole output, as are boxes that cover most of it: one pass over
// everything is then cheaper than many clipped ones.
constexpr std::size_t kMostAreas = 64;
// Two boxes are drawn as one when their union covers at most this many pixels more than they do.
constexpr long long kMergeSlack = 1024;

long long areaOf(const PixelRect& r) {
  return static_cast<long long>(r.w) * r.h;
}

// The smallest rectangle holding both; neither may be empty.
PixelRect unionOf(const PixelRect& a, const PixelRect& b) {
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

// Where the two overlap, or nothing.
std::optional<PixelRect> intersectionOf(const PixelRect& a, const PixelRect& b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const int w = std::min(a.x + a.w, b.x + b.w) - x, h = std::min(a.y + a.h, b.y + b.h) - y;
  if (w <= 0 || h <= 0) return std::nullopt;
  return PixelRect{x, y, w, h};
}

// Boxes whose rows overlap, gathered into one box each: a crowd of moved rocks becomes the
// band they drift in rather than the whole output.
std::vector<PixelRect> bands(std::vector<PixelRect> boxes) {
  std::sort(boxes.begin(), boxes.end(),
            [](const PixelRect& a, const PixelRect& b) { return a.y < b.y; });
  std::vector<PixelRect> gathered;
  for (const PixelRect& box : boxes) {
    if (!gathered.empty() && box.y < gathered.back().y + gathered.back().h) {
      gathered.back() = unionOf(gathered.back(), box);
    } else {
      gathered.push_back(box);
    }
  }
  return gathered;
}

// Merges boxes that cost little more to draw together than apart; the whole output when many
// boxes or most of its pixels are left.
std::vector<PixelRect> merged(std::vector<PixelRect> boxes, const PixelRect& whole) {
  if (boxes.size() > kMostAreas) boxes = bands(std::move(boxes));
  if (boxes.size() > kMostAreas) return {whole};
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size();) {
        const PixelRect both = unionOf(boxes[i], boxes[j]);
        if (areaOf(both) <= areaOf(boxes[i]) + areaOf(boxes[j]) + kMergeSlack) {
          boxes[i] = both;
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          again = true;
        } else {
          ++j;
        }
      }
    }
  }
  long long changed = 0;
  for (const PixelRect& box : boxes) changed += areaOf(box);
  if (2 * changed > areaOf(whole)) return {whole};
  return boxes;
}

}  // namespace

std::vector<PixelRect> changedAreas(const Frame& before, const Frame& after) {
  const PixelRect whole{0, 0, after.width, after.height};
  if (before.width != after.width || before.height != after.height) return {whole};

  // Both frames list the controls they show in one stacking order, so each control's items pair
  // up in one pass, and what both show stacks alike: only a control that changed, came or went
  // draws differently, and only where it reaches. A frame out of that order is drawn whole.
  const auto inOrder = [](const Frame& frame) {
    return std::adjacent_find(frame.items.begin(), frame.items.end(),
                              [](const DrawItem& x, const DrawItem& y) {
                                return !(stackPlaceOf(x) < stackPlaceOf(y));
                              }) == frame.items.end();
  };
  if (!inOrder(before) || !inOrder(after)) return {whole};
  const std::vector<DrawItem>& a = before.items;
  const std::vector<DrawItem>& b = after.items;
  std::vector<PixelRect> boxes;
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    if (j == b.size() || (i < a.size() && stackPlaceOf(a[i]) < stackPlaceOf(b[j]))) {
      boxes.push_back(reachOf(a[i++]));
    } else if (i == a.size() || stackPlaceOf(b[j]) < stackPlaceOf(a[i])) {
      boxes.push_back(reachOf(b[j++]));
    } else {
      if (!(a[i] == b[j])) {
        boxes.push_back(reachOf(a[i]));
        boxes.push_back(reachOf(b[j]));
      }
      ++i;
      ++j;
    }
  }

  std::vector<PixelRect> inside;
  for (const PixelRect& box : boxes) {
    if (const std::optional<PixelRect> part = intersectionOf(box, whole)) inside.push_back(*part);
  }
  return merged(std::move(inside), whole);
}

}  // namespace graviks::platform
