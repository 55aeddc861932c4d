// The player's mouse orders (fire along the aim line, fly towards the pointer) and the routing of
// the window's mouse events. The aim line comes before the flight, which re-aims it; the orders
// come after it, as they start flights.
#pragma once

#include <cstdint>

#include "game/state/game.h"

namespace graviks {

// A button pressed over the window itself: fly or fire, by the edition's buttons.
void Form_MouseDown(Game& game, std::int16_t button, std::int16_t shift, float x, float y);
// A click on a rock picture (sound edition): fires along the aim line as it stands.
void rock_Click(Game& game, std::int64_t index);

// Mouse events as the window delivers them, routed to the control under the point.
void routeMouseMove(Game& game, float x, float y);
void routeMouseDown(Game& game, std::int16_t button, float x, float y);
// A click that has reached rock picture `index`: only editions with a rock handler act on it.
void clickRock(Game& game, std::int64_t index);

}  // namespace graviks
