// SPDX-License-Identifier: MIT
#include "game/aim/aim_line.h"

#include "game/state/heading.h"

namespace graviks {

void anchorAimLine(Game& game) {
  const Shape& ship = game.form.Shape1;
  Line& line = game.form.Line1;
  line.x1 = static_cast<float>(static_cast<double>(ship.width) * 0.5 + ship.left);
  line.y1 = static_cast<float>(static_cast<double>(ship.height) * 0.5 + ship.top);
}

void Form_MouseMove(Game& game, std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y) {
  game.vars.levelPending = kFalse;
  anchorAimLine(game);
  Pointer(game, x, y);
}

void Pointer(Game& game, float MSX, float MSY) {
  Line& line = game.form.Line1;
  const bool left = MSX < line.x1;
  // Quirk: always 750 twips long, past a near pointer and short of a far one.
  const Vec tip = heading(left, MSX - line.x1, MSY - line.y1, kAimLength);
  line.x2 = static_cast<float>(line.x1 + tip.x);
  line.y2 = static_cast<float>(line.y1 + tip.y);
}

}  // namespace graviks
