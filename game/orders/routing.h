// SPDX-License-Identifier: MIT
// The window's mouse events routed to the control under the point, as the window routes them:
// only the labels and the visible rock pictures take mouse input; shapes and the line let it
// through to the window.
#pragma once

#include <cstdint>

#include "game/state/form.h"
#include "game/state/game.h"

namespace graviks {

struct MouseTarget {
  enum Kind { kWindow, kLabel, kRock } kind = kWindow;
  std::int64_t rock = -1;  // the rock element, for kRock
};

// The topmost control under (x, y) that takes the mouse. The labels lie above every rock, and
// rock elements stack in index order.
MouseTarget mouseTarget(const Form1& form, float x, float y);

// Mouse events as the window delivers them: a move aims the line over the window; a press over the
// window is an order, over a rock picture that picture's press, over a label nothing.
void routeMouseMove(Game& game, float x, float y);
void routeMouseDown(Game& game, MouseButton button, float x, float y);

}  // namespace graviks
