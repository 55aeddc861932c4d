// SPDX-License-Identifier: MIT
#include <cmath>

#include "game/state/game.h"

namespace graviks {

void Form_Load(Game& game) {
  const Shape& ship = game.form.Shape1;
  WindowVariables& v = game.vars;
  v.flightTargetX = static_cast<double>(ship.width) * 0.5 + ship.left;
  v.flightTargetY = static_cast<double>(ship.height) * 0.5 + ship.top;
  v.nextShot = 0;
  v.shotStepX.fill(0);
  v.shotStepY.fill(0);

  // All sixteen draws come first, then the tables are built from them.
  std::array<float, kDriftSlots> r{};
  for (float& x : r) x = game.host.random();
  for (std::size_t i = 0; i < kDriftSlots; ++i) {
    const double a = std::floor(static_cast<double>(r[i]) * 100000 + 1);
    v.driftTableA[i] = a;
    v.driftTableB[i] = std::sqrt(a * a + 10000000000.0);
  }
  v.levelPending = kFalse;
}

}  // namespace graviks
