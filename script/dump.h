// SPDX-License-Identifier: MIT
// The whole game state as one JSON object: what the driver's `dump` prints and what a recording
// of a real game ends with, so that the two can be compared byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "game/state/game.h"
#include "game/state/host.h"

namespace graviks::script {

// Appends the state on one line, without a line end. `outer` is the window's outer size as the
// game last read it and `draws` how many numbers the random source has yielded.
void appendDump(std::string& out, const Game& game, OuterSize outer, std::uint64_t draws);

}  // namespace graviks::script
