// SPDX-License-Identifier: MIT
#include "platform/frame.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace graviks::platform {
namespace {

// A box in pixels, or nothing when a coordinate is not finite.
std::optional<DrawItem> boxItem(DrawItem::Kind kind, const Box& box, std::size_t index) {
  const std::optional<int> x = toPixels(box.left), y = toPixels(box.top);
  const std::optional<int> w = toPixels(box.width), h = toPixels(box.height);
  if (!x || !y || !w || !h) return std::nullopt;
  return DrawItem{kind, *x, *y, *w, *h, index, {}, {}};
}

bool onOutput(const DrawItem& item, int width, int height) {
  if (item.kind == DrawItem::kAimLine) {
    const int x2 = item.x + item.w, y2 = item.y + item.h;
    return std::min(item.x, x2) < width && std::max(item.x, x2) >= 0 &&
           std::min(item.y, y2) < height && std::max(item.y, y2) >= 0;
  }
  return item.w > 0 && item.h > 0 && item.x < width && item.x + item.w > 0 && item.y < height &&
         item.y + item.h > 0;
}

}  // namespace

Frame frameOf(const Form1& form, int width, int height) {
  Frame frame{width, height, {}};
  // Room for every control and the platform's notice: built many times a second, a crowded
  // frame would otherwise grow its list a dozen times.
  frame.items.reserve(2 + form.bullet.size() + form.rock.size() + kLabels + 1);
  const auto add = [&](std::optional<DrawItem> item) {
    if (item && onOutput(*item, width, height)) frame.items.push_back(std::move(*item));
  };
  const auto addRock = [&](std::size_t i) {
    if (form.rock[i].visible) add(boxItem(DrawItem::kRock, form.rock[i], i));
  };

  add(boxItem(DrawItem::kShip, form.Shape1, 0));
  const Line& line = form.Line1;
  const std::optional<int> x1 = toPixels(line.x1), y1 = toPixels(line.y1);
  const std::optional<int> x2 = toPixels(line.x2), y2 = toPixels(line.y2);
  if (x1 && y1 && x2 && y2) {
    add(DrawItem{DrawItem::kAimLine, *x1, *y1, *x2 - *x1, *y2 - *y1, 0, {}, {}});
  }
  // The shots pass over the first rock and under the others; rocks created in play lie above
  // the start-up ones.
  if (!form.rock.empty()) addRock(0);
  for (std::size_t s = 0; s < form.bullet.size(); ++s) {
    add(boxItem(DrawItem::kShot, form.bullet[s], s));
  }
  for (std::size_t i = 1; i < form.rock.size(); ++i) addRock(i);
  const auto labels = form.labels();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::optional<DrawItem> item = boxItem(DrawItem::kLabel, *labels[i], i);
    if (item) item->caption = labels[i]->caption;
    add(std::move(item));
  }
  return frame;
}

DrawItem noticeItem(const std::vector<std::string>& lines, int width, int height) {
  // Wide enough for the longest line the game writes, at the labels' font.
  constexpr int kNoticeWidth = 640;
  const int h = static_cast<int>(lines.size()) * kNoticeLinePixels + 2 * kNoticePadding;
  // Below the middle, where the ship starts, if it fits above the status line; else centred.
  constexpr int kBelowShip = 40, kStatusLine = 40;
  const int below = height / 2 + kBelowShip;
  const int y = below + h <= height - kStatusLine ? below : (height - h) / 2;
  DrawItem item{DrawItem::kNotice, (width - kNoticeWidth) / 2, y, kNoticeWidth, h, 0, {}, {}};
  for (const std::string& line : lines) item.caption += line + '\n';
  return item;
}

DrawItem noticeUnder(const std::vector<std::string>& lines, const DrawItem& above, int width,
                     int height) {
  DrawItem item = noticeItem(lines, width, height);
  constexpr int kGap = 4;
  item.y = std::max(0, std::min(above.y + above.h + kGap, height - item.h));
  return item;
}

namespace {

// The screen's lines, top to bottom: the heading, the notice, the columns' titles, the rows, a
// blank line, the choices.
constexpr int kScoresWidth = 760;
constexpr int kRowsTop = 3;

int rowLines(const DrawItem& item) {
  return std::max(1, static_cast<int>(item.rows.size()));
}

PixelRect scoresLine(const DrawItem& item, int line) {
  return {item.x + kNoticePadding, item.y + kNoticePadding + line * kNoticeLinePixels,
          item.w - 2 * kNoticePadding, kNoticeLinePixels};
}

}  // namespace

std::vector<std::string> scoresChoiceLines(bool touch) {
  if (touch) return {"A touch: play again", "A touch on a row: watch that game"};
  return {"Enter, F2 or a click: play again    W: watch this game",
          "Up, Down and Enter, or a click on a row: watch that game    Escape or Q: quit"};
}

DrawItem scoresItem(std::string_view heading, std::string_view notice, std::vector<ScoreRow> rows,
                    std::size_t selected, bool touch, int width, int height) {
  DrawItem item{DrawItem::kScores, 0, 0, kScoresWidth, 0, selected, {}, std::move(rows)};
  const int lines =
      kRowsTop + rowLines(item) + 1 + static_cast<int>(scoresChoiceLines(touch).size());
  item.h = lines * kNoticeLinePixels + 2 * kNoticePadding;
  item.x = (width - item.w) / 2;
  item.y = std::max(0, (height - item.h) / 2);
  item.caption = std::string(heading) + '\n';
  if (!notice.empty()) item.caption += std::string(notice) + '\n';
  return item;
}

PixelRect scoresHeadingRect(const DrawItem& item) {
  return scoresLine(item, 0);
}

PixelRect scoresNoticeRect(const DrawItem& item) {
  return scoresLine(item, 1);
}

PixelRect scoresTitlesRect(const DrawItem& item) {
  return scoresLine(item, 2);
}

PixelRect scoreRowRect(const DrawItem& item, std::size_t i) {
  return scoresLine(item, kRowsTop + static_cast<int>(i));
}

PixelRect scoresChoicesRect(const DrawItem& item) {
  return scoresLine(item, kRowsTop + rowLines(item) + 1);
}

std::optional<std::size_t> scoreRowAt(const DrawItem& item, int x, int y) {
  for (std::size_t i = 0; i < item.rows.size(); ++i) {
    const PixelRect r = scoreRowRect(item, i);
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return i;
  }
  return std::nullopt;
}

std::optional<DrawItem> pointerItem(float x, float y) {
  const std::optional<int> px = toPixels(x);
  const std::optional<int> py = toPixels(y);
  if (!px || !py) return std::nullopt;
  constexpr int kHalf = kPointerPixels / 2;
  return DrawItem{DrawItem::kPointer, *px - kHalf, *py - kHalf, kPointerPixels,
                  kPointerPixels,     0,           {},          {}};
}

PixelRect reachOf(const DrawItem& item) {
  if (item.kind == DrawItem::kAimLine) {
    return {std::min(item.x, item.x + item.w), std::min(item.y, item.y + item.h),
            std::abs(item.w) + 1, std::abs(item.h) + 1};
  }
  // Circles lie inside their box.
  return {item.x, item.y, item.w, item.h};
}

}  // namespace graviks::platform
