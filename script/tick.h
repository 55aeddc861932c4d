// The game's timers as scripts name them, and the dispatch of a tick to the timer's handler.
#pragma once

#include <array>
#include <string_view>

#include "game/state/game.h"

namespace graviks::script {

// The game's timers as scripts name them.
enum class Timer { kRocks, kShots, kShip };
inline constexpr std::array<std::string_view, 3> kTimerNames = {"rocks", "shots", "ship"};
// One tick of the timer's handler.
void tick(Game& game, Timer timer);

}  // namespace graviks::script
