// The aim line and the player's mouse orders.
#pragma once

#include <cstdint>

#include "game/state/game.h"

namespace graviks {

inline constexpr double kAimLength = 750;

// A pointer move over the window itself.
void Form_MouseMove(Game& game, std::int16_t button, std::int16_t shift, float x, float y);
// Puts the start of Line1 on the ship's centre.
void anchorAimLine(Game& game);
// Aims Line1, from its start as it stands, 750 twips towards (MSX, MSY).
void Pointer(Game& game, float MSX, float MSY);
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
