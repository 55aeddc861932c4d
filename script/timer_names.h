// SPDX-License-Identifier: MIT
// The game's timers as scripts name them.
#pragma once

#include <array>
#include <string_view>

#include "game/state/timer.h"

namespace graviks::script {

// In the order of kTimers: MoveRocks, tmrFire, Timer1.
inline constexpr std::array<std::string_view, kTimerCount> kTimerNames = {"rocks", "shots", "ship"};

}  // namespace graviks::script
