// SPDX-License-Identifier: MIT
// The window Form1 and its controls, as plain values. Positions and sizes are twips in single
// precision, measured from the top-left corner of the client area; captions are text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace graviks {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr float kClientWidth = 13740;  // 916 pixels
inline constexpr float kClientHeight = 9225;  // 615 pixels

// A rectangle as the overlap and hit tests see it.
struct Box {
  float left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

// The ship and the shots: circle shapes, drawn in their bounding box.
struct Shape : Box {
  bool operator==(const Shape&) const = default;
};

struct Line {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Line&) const = default;
};

// A rock picture: the rock image stretched to its rectangle.
struct Picture : Box {
  bool visible = false;
  bool operator==(const Picture&) const = default;
};

struct Label : Box {
  std::string caption;
  bool operator==(const Label&) const = default;
};

inline constexpr int kShots = 8;
inline constexpr std::size_t kLabels = 8;

struct Form1 {
  Form1();

  Shape Shape1;
  Line Line1;
  std::array<Shape, kShots> bullet;
  // The elements that exist are always exactly 0 to number(rocks) - 1.
  std::vector<Picture> rock;

  Label rocks, Ghosts, Label3, Score, Label2, Kills, Label1, Level;

  // Equal forms show alike (NaN, equal to nothing, makes a form unequal even to itself).
  bool operator==(const Form1&) const = default;

  // The eight labels in the order they are drawn, back to front.
  std::array<const Label*, kLabels> labels() const {
    return {&rocks, &Ghosts, &Label1, &Level, &Label2, &Kills, &Label3, &Score};
  }
};

// A new rock element as the control array creates it: hidden, showing the full-size picture.
Picture newRockElement();

}  // namespace graviks
