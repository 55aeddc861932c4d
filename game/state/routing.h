// Which control a mouse event at a point goes to. Only the labels and the visible rock pictures
// take mouse input; shapes and the line let it through to the window.
#pragma once

#include <cstdint>

#include "game/state/form.h"

namespace graviks {

struct MouseTarget {
  enum Kind { kWindow, kLabel, kRock } kind = kWindow;
  std::int64_t rock = -1;  // the rock element, for kRock
};

// The topmost control under (x, y) that takes the mouse. The labels lie above every rock, and
// rock elements stack in index order.
MouseTarget mouseTarget(const Form1& form, float x, float y);

}  // namespace graviks
