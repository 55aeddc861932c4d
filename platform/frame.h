// SPDX-License-Identifier: MIT
// What the window shows, as data: the controls of the form in whole pixels, back to front. Any
// platform draws a frame; two equal frames look the same, so a frame equal to the one on screen
// needs no drawing.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/state/form.h"

namespace graviks::platform {

inline constexpr int kClientPixelsWide = static_cast<int>(kClientWidth) / kTwipsPerPixel;
inline constexpr int kClientPixelsHigh = static_cast<int>(kClientHeight) / kTwipsPerPixel;

// The colours of the window and its controls; the system colours are those of a light desktop.
namespace palette {

struct Rgb {
  std::uint8_t r, g, b;
};

inline constexpr Rgb kBackground{1, 0, 66};
inline constexpr Rgb kShipColour{128, 128, 255};  // the ship's outline and the aim line
inline constexpr Rgb kShotColour{255, 0, 0};
inline constexpr Rgb kWindowText{0, 0, 0};  // the shots' outline
inline constexpr Rgb kButtonFace{240, 240, 240};
inline constexpr Rgb kButtonText{0, 0, 0};
inline constexpr Rgb kMarkedRow{255, 236, 139};  // the game just ended, among the best scores

}  // namespace palette

// The labels' font, "MS Sans Serif" at 13.5 point: 18 pixels at 96 dots per inch. Where no font
// of that name exists DejaVu Sans stands in, as fontconfig picks it on the desktop.
inline constexpr const char* kLabelFontFamily = "MS Sans Serif";
inline constexpr int kLabelFontPixels = 18;

// A rectangle of pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// One row of the best scores' screen, as data: each platform lays the columns out its own way.
struct ScoreRow {
  std::uint64_t place = 0;  // from 1
  std::uint64_t score = 0, level = 0, vaporised = 0;
  std::string date;       // when the game ended, in the player's local time: "2026-12-13 16:07"
  bool thisGame = false;  // the game just ended
  bool operator==(const ScoreRow&) const = default;
};

// One control as it shows, in whole pixels of the client area.
struct DrawItem {
  // kNotice: the platform's own words over the field (the pause, the controls), never a control.
  // kPointer: a pointer's mark, a cross over everything, its centre the middle of its box:
  // where a watched game's mouse is, or the keyboard's and the gamepad's pointer.
  // kScores: the best scores' screen after the game-over box, over the field as it stood.
  enum Kind : std::uint8_t { kShip, kAimLine, kRock, kShot, kLabel, kNotice, kPointer, kScores };
  Kind kind = kShip;
  // The control's box; for the aim line its start (x, y) and its end (x + w, y + h).
  int x = 0, y = 0, w = 0, h = 0;
  // kRock, kShot: the control's element; kLabel: its place in Form1::labels(); kScores: the row
  // selected, or kNoRow.
  std::size_t index = 0;
  // kLabel; kNotice: its lines, each ending in '\n'; kScores: the heading's line, then a line
  // saying what went wrong (a watch refused), if anything, each ending in '\n'.
  std::string caption;
  std::vector<ScoreRow> rows{};  // kScores, best first
  bool operator==(const DrawItem&) const = default;
};

// Everything one picture of the window shows, back to front.
struct Frame {
  int width = 0, height = 0;  // the output, in pixels
  std::vector<DrawItem> items;
  bool operator==(const Frame&) const = default;
};

// Twips to pixels: the nearest pixel, halves rounding up (15 twips to the pixel); positions and
// sizes are converted on their own, so a moving control keeps its size. Nothing for a value that
// is not finite; values far off screen are pulled in to +-2^24 pixels. Inline, as stackPlaceOf
// below: every frame takes them for each control, a tenth of its building and comparing.
inline std::optional<int> toPixels(float twips) {
  constexpr double kFarPixels = 1 << 24;
  const double pixels = std::floor(static_cast<double>(twips) / kTwipsPerPixel + 0.5);
  if (!std::isfinite(pixels)) return std::nullopt;
  return static_cast<int>(std::clamp(pixels, -kFarPixels, kFarPixels));
}

// The frame of the form on an output of width x height pixels. Controls wholly outside the output
// are left out, so a shot that has flown off the field changes nothing on screen; so are controls
// whose place is not a finite number.
Frame frameOf(const Form1& form, int width, int height);

// Where the item's control lies in the stacking that frameOf gives, back to front: the same
// control has the same place in every frame, and a frame lists its items in increasing places.
using StackPlace = std::pair<int, std::size_t>;
inline StackPlace stackPlaceOf(const DrawItem& item) {
  // As frameOf adds them, with the notice, then the pointer, over everything.
  switch (item.kind) {
    case DrawItem::kShip:
      return {0, 0};
    case DrawItem::kAimLine:
      return {1, 0};
    case DrawItem::kRock:
      return {item.index == 0 ? 2 : 4, item.index};
    case DrawItem::kShot:
      return {3, item.index};
    case DrawItem::kLabel:
      return {5, item.index};
    case DrawItem::kNotice:
    case DrawItem::kScores:
      return {6, 0};
    case DrawItem::kPointer:
      break;
  }
  return {7, 0};
}

// The notice with these lines on an output of width x height pixels, over everything: across the
// middle, below the ship's start-up place when it fits.
inline constexpr int kNoticeLinePixels = kLabelFontPixels + 6;
inline constexpr int kNoticePadding = 12;
DrawItem noticeItem(const std::vector<std::string>& lines, int width, int height);
// The same notice just under `above` (the best scores' screen), or as low as the output holds it.
DrawItem noticeUnder(const std::vector<std::string>& lines, const DrawItem& above, int width,
                     int height);

// The best scores' screen on an output of width x height pixels, centred over the field: the
// heading, the columns' titles (kScoreColumns), a line per row (or kNoScores), then the choices
// (scoresChoiceLines). `notice`, if not empty, says what went wrong below the heading.
inline constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
inline constexpr std::array<const char*, 5> kScoreColumns{"", "Score", "Level", "Vaporised",
                                                          "Date"};
inline constexpr const char* kNoScores = "No scores yet";
std::vector<std::string> scoresChoiceLines(bool touch);
DrawItem scoresItem(std::string_view heading, std::string_view notice, std::vector<ScoreRow> rows,
                    std::size_t selected, bool touch, int width, int height);
// Where the screen's lines lie: the heading, the notice, the columns' titles, row `i`, and the
// choices' first line; each kNoticeLinePixels high, as wide as the screen.
PixelRect scoresHeadingRect(const DrawItem& item);
PixelRect scoresNoticeRect(const DrawItem& item);
PixelRect scoresTitlesRect(const DrawItem& item);
PixelRect scoreRowRect(const DrawItem& item, std::size_t i);
PixelRect scoresChoicesRect(const DrawItem& item);
// The row under pixel (x, y), if any.
std::optional<std::size_t> scoreRowAt(const DrawItem& item, int x, int y);

// The pointer mark at (x, y) twips of the client area; nothing where it is not a finite place.
inline constexpr int kPointerPixels = 15;
std::optional<DrawItem> pointerItem(float x, float y);
// Every pixel that drawing the item can touch.
PixelRect reachOf(const DrawItem& item);

}  // namespace graviks::platform
