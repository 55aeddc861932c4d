// SPDX-License-Identifier: MIT
// Drawing the game into the page's canvas: the field at the size the page's layout gives it (at
// most 916 x 615 CSS pixels, less on a small screen), backed by as many pixels as the screen shows
// there, so that it stays sharp at any size and pixel ratio. The window's
// background colour and picture are the canvas element's own background; the canvas holds the
// controls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace graviks::platform {

class Canvas {
 public:
  // Sizes the canvas #field and puts the background under it; the page has loaded the pictures
  // and the labels' font before. The best scores' screen names touches where `touch`.
  explicit Canvas(bool touch = false);

  // True when the canvas has been given new pixels since the last call (the page moved to a
  // screen of another pixel ratio, or was zoomed): they show nothing until a whole frame is drawn.
  bool refitted();
  // The pixel of the game under a point of the field as laid out, in CSS pixels from its
  // top-left corner (the field may be shown smaller than the game's pixels).
  static int pixelAcross(long cssX);
  static int pixelDown(long cssY);
  // Draws the whole frame over the background, and gives the page's status line the labels'
  // captions.
  void draw(const Frame& frame);
  // The row of the best scores' screen last drawn under game pixel (x, y), if any: the page lays
  // the screen out its own way on a small field.
  static std::optional<std::size_t> scoreRowAt(int x, int y);
  // The best scores' screen of the frame last drawn, if it had one.
  const DrawItem* scoresShown() const { return scores_ ? &*scores_ : nullptr; }

 private:
  // The page's status line: the labels' captions as its own text, left to right, legible under a
  // field shown too small to read them in (the page decides when it shows). Only the captions
  // that changed are written, so that a screen reader hears only the counters that moved.
  void showStatus(const Frame& frame);
  void drawScores(const DrawItem& item, int width, int height) const;

  std::vector<std::string> status_;  // the captions the status line holds
  bool touch_;
  std::optional<DrawItem> scores_;  // the last frame's best scores' screen
};

}  // namespace graviks::platform
