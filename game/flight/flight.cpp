// SPDX-License-Identifier: MIT
#include "game/flight/flight.h"

#include "game/aim/aim_line.h"
#include "game/state/heading.h"

namespace graviks {

void FlightPath(Game& game, float FPX, float FPY) {
  WindowVariables& v = game.vars;
  const Line& line = game.form.Line1;
  v.flightTargetX = FPX;
  v.flightTargetY = FPY;
  // The step is aimed from the aim line's start, which anchorAimLine keeps on the ship's centre,
  // not from the ship's corner.
  const bool leftwards = v.flightTargetX < line.x1;
  const Vec step = heading(leftwards, FPX - line.x1, FPY - line.y1, kFlightSpeed);
  v.flightStepY = step.y;
  v.flightStepX = step.x;
}

void Timer1_Timer(Game& game) {
  WindowVariables& v = game.vars;
  Shape& ship = game.form.Shape1;

  // Each axis moves while the target lies outside the ship's extent on that axis.
  const float left = ship.left;
  const float right = ship.left + ship.width;
  // An axis stops once the target lies within the ship's span: with left 1000, width 500 and
  // target x 1200, left stays put while the other axis may still move.
  if (left > v.flightTargetX || right < v.flightTargetX) {
    ship.left = static_cast<float>(left + v.flightStepX);
  }
  const float top = ship.top;
  const float bottom = ship.top + ship.height;
  if (top > v.flightTargetY || bottom < v.flightTargetY) {
    ship.top = static_cast<float>(top + v.flightStepY);
  }

  anchorAimLine(game);
  // Re-aiming at the line's old tip carries the line along with the ship.
  Pointer(game, game.form.Line1.x2, game.form.Line1.y2);
}

}  // namespace graviks
