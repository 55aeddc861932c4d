// The rock field: drift, edge and rock-to-rock bounces, and the end of the game.
#pragma once

#include <cstdint>

#include "game/state/game.h"

namespace graviks {

// One tick of the drift timer.
void MoveRocks_Timer(Game& game);

// Turns drift slot `slot` of rock i away from every visible rock it overlaps, in index order.
void bounceRock(Game& game, std::int64_t i, int slot);

// Ends the game when rock i touches the ship.
void shipTest(Game& game, std::int64_t i);

}  // namespace graviks
