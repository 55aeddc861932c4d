// SPDX-License-Identifier: MIT
#include "game/orders/orders.h"

#include "game/flight/flight.h"

namespace graviks {
namespace {

// Launches the next shot from the tip of the aim line with a fifth of the line as its step.
void fire(Game& game) {
  WindowVariables& v = game.vars;
  const Line& line = game.form.Line1;
  const auto n = static_cast<std::size_t>(v.nextShot);
  v.shotStepX[n] = static_cast<float>(static_cast<double>(line.x2 - line.x1) / 5);
  v.shotStepY[n] = static_cast<float>(static_cast<double>(line.y2 - line.y1) / 5);
  game.form.bullet[n].left = line.x2;
  game.form.bullet[n].top = line.y2;
  v.nextShot = static_cast<std::int16_t>(v.nextShot + 1);
  if (game.edition.sounds) game.host.playSound("fire.wav");
  if (v.nextShot > 7) v.nextShot = 0;
}

}  // namespace

void Form_MouseDown(Game& game, MouseButton button, std::int16_t /*shift*/, float x, float y) {
  if (button == game.edition.flyButton) FlightPath(game, x, y);
  if (button == game.edition.fireButton) fire(game);
}

void rock_Click(Game& game, std::int64_t /*index*/) {
  fire(game);
}

void pressRock(Game& game, MouseButton button, std::int64_t index) {
  if (button == game.edition.rockClickButton) rock_Click(game, index);
}

}  // namespace graviks
