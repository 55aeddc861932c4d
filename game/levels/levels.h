// SPDX-License-Identifier: MIT
// Turning a cleared field into the next level.
#pragma once

#include <cstdint>

#include "game/state/game.h"

namespace graviks {

// A rock of a new level keeps trying places while it overlaps an earlier rock or the ship, but
// gives up on one comparison after this many moves and keeps the last place drawn, so that a
// window too small to hold the field cannot freeze the level change.
inline constexpr int kMaxMovesPerComparison = 10000;

// The most rock elements a level change sets up (level 65533, far past the 16-bit boundary and
// any level play reaches): it bounds the memory and the time a level change can take.
inline constexpr std::int64_t kMaxRockElements = 1 << 16;

// Level L + 1 with L + 4 full-size rocks, the level bonus, and a field that waits for the
// player's next mouse move.
void NextLevel(Game& game);

}  // namespace graviks
