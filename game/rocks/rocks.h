// SPDX-License-Identifier: MIT
// The rock field: drift, edge and rock-to-rock bounces, and the end of the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/state/game.h"

namespace graviks {

// One tick of the drift timer.
void MoveRocks_Timer(Game& game);
// The same tick comparing every rock with every other: slower on large fields, same result.
void moveRocksComparingAllPairs(Game& game);

// Turns drift slot `slot` of rock i away from every visible rock it overlaps, in index order.
void bounceRock(Game& game, std::int64_t i, std::size_t slot);

// Fields with more visible rocks than this find overlaps through a grid.
inline constexpr std::size_t kGridFrom = 24;

// Ends the game when rock i touches the ship.
void shipTest(Game& game, std::int64_t i);

}  // namespace graviks
