// SPDX-License-Identifier: MIT
// The desktop's scale: how many device pixels show one pixel of the game. The game keeps its own
// pixels and twips; the window shows each pixel as a scale x scale square, so that it has the
// size the desktop expects and stays sharp. No toolkit.
#pragma once

#include <optional>
#include <string_view>

#include "game/state/host.h"
#include "platform/frame.h"

namespace graviks::platform {

// The largest scale whose window X11 can still hold (windows are at most 32767 pixels wide).
inline constexpr int kMaxScale = 32767 / kClientPixelsWide;

// The scale the desktop asks for: GDK_SCALE when it is a whole number from 1 to kMaxScale,
// otherwise Xft.dpi / 96 rounded to the nearest whole number (halves up), within 1 to kMaxScale;
// 1 when neither says anything usable.
int desktopScale(std::optional<std::string_view> gdkScale, std::optional<std::string_view> xftDpi);

// The scale the window shows the game at: the largest from 1 to `asked` at which the game's
// client area fits an area of areaWidth x areaHeight device pixels (the screen's work area, and
// what the window may take), and 1 when none does.
int fittingScale(int asked, int areaWidth, int areaHeight);

// A mouse position of device pixels in twips: the game pixel it falls in, floor(p / scale), so
// that positions fall on exactly the twips of the unscaled game.
float twipsAt(int devicePixels, int scale);

// The window's outer size in twips from device pixels: the client area plus the frame, divided
// by the scale and rounded to whole game pixels (halves up).
OuterSize outerSizeAt(int outerDeviceWidth, int outerDeviceHeight, int scale);

// A rectangle of game pixels as the device pixels that show it.
PixelRect scaled(const PixelRect& rect, int scale);

// Full screen: a field of game pixels shown as large as an output of device pixels holds, its
// proportions kept, centred, with black bars where they differ. Nearest-neighbour: each game
// pixel is a block of whole device pixels, the blocks one device pixel wider or higher here and
// there when the scale is no whole number, never a blend of two game pixels, so that the field
// stays as sharp as the screen allows and the field's pixels keep their colours. The mapping both
// ways is one: drawing puts game pixel g at device pixels start(g) to start(g + 1) - 1, and a
// device pixel in there is game pixel g again, so that a press lands on the twips of the game
// pixel it shows.
class Letterbox {
 public:
  // A field of fieldWidth x fieldHeight game pixels on an output of outputWidth x outputHeight
  // device pixels; every size at least 1.
  Letterbox(int fieldWidth, int fieldHeight, int outputWidth, int outputHeight);

  int fieldWidth() const { return fieldW_; }
  int fieldHeight() const { return fieldH_; }
  // The device pixels the field covers; the rest of the output is the bars.
  PixelRect shown() const { return shown_; }
  // The first device column (row) of game column (row) g, 0 to the field's width (height): the
  // field's width gives the column after its last.
  int columnStart(int g) const;
  int rowStart(int g) const;
  // The device pixels that show a rectangle of game pixels inside the field.
  PixelRect shownOf(const PixelRect& area) const;
  // The game column (row) that device column (row) p shows; nothing in the bars.
  std::optional<int> columnAt(int p) const;
  std::optional<int> rowAt(int p) const;

 private:
  int fieldW_, fieldH_;
  PixelRect shown_;
};

}  // namespace graviks::platform
