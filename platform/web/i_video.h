// Drawing the game into the page's canvas: the field at 916 x 615 CSS pixels, backed by
// devicePixelRatio times as many pixels so that it stays sharp on HiDPI screens. The window's
// background colour and picture are the canvas element's own background; the canvas holds the
// controls.
#pragma once

#include "platform/frame.h"

namespace graviks::platform {

class Canvas {
 public:
  // Sizes the canvas #field and puts the background under it; the page has loaded the pictures
  // and the labels' font before.
  Canvas();

  // True when the canvas has been given new pixels since the last call (the page moved to a
  // screen of another pixel ratio, or was zoomed): they show nothing until a whole frame is drawn.
  bool refitted();
  // Draws the whole frame over the background.
  void draw(const Frame& frame);
};

}  // namespace graviks::platform
