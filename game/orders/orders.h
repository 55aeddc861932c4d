// SPDX-License-Identifier: MIT
// The player's mouse orders: fire along the aim line, fly towards the pointer. They come after the
// aim line and the flight, as they start flights.
#pragma once

#include <cstdint>

#include "game/state/game.h"

namespace graviks {

// A button pressed over the window itself: fly or fire, by the edition's buttons.
void Form_MouseDown(Game& game, MouseButton button, std::int16_t shift, float x, float y);
// A click on a rock picture (sound edition): fires along the aim line as it stands.
void rock_Click(Game& game, std::int64_t index);
// A button pressed over rock picture `index`, wherever it lies: the edition's rock-click button
// runs rock_Click, any other press does nothing.
void pressRock(Game& game, MouseButton button, std::int64_t index);

}  // namespace graviks
