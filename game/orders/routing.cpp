// SPDX-License-Identifier: MIT
#include "game/orders/routing.h"

#include "game/aim/aim_line.h"
#include "game/orders/orders.h"

namespace graviks {
namespace {

// Half-open bounds: a point on the right or bottom edge lies outside, so two touching boxes never
// both claim it.
bool under(const Box& b, float x, float y) {
  return b.left <= x && x < b.left + b.width && b.top <= y && y < b.top + b.height;
}

}  // namespace

MouseTarget mouseTarget(const Form1& form, float x, float y) {
  for (const Label* label : form.labels()) {
    if (under(*label, x, y)) return {MouseTarget::kLabel, -1};
  }
  // Scanned from the last element down, so the rock stacked highest wins where rocks overlap;
  // hidden rocks let the point through.
  for (auto i = static_cast<std::int64_t>(form.rock.size()) - 1; i >= 0; --i) {
    const Picture& r = form.rock[static_cast<std::size_t>(i)];
    if (r.visible && under(r, x, y)) return {MouseTarget::kRock, i};
  }
  return {MouseTarget::kWindow, -1};
}

void routeMouseMove(Game& game, float x, float y) {
  // A move over a label or a rock does not aim the line.
  if (mouseTarget(game.form, x, y).kind == MouseTarget::kWindow) {
    Form_MouseMove(game, 0, 0, x, y);
  }
}

void routeMouseDown(Game& game, MouseButton button, float x, float y) {
  const MouseTarget target = mouseTarget(game.form, x, y);
  switch (target.kind) {
    case MouseTarget::kWindow:
      Form_MouseDown(game, button, 0, x, y);
      break;
    case MouseTarget::kRock:
      pressRock(game, button, target.rock);
      break;
    // A label swallows the press, so no order is given.
    case MouseTarget::kLabel:
      break;
  }
}

}  // namespace graviks
