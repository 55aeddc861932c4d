// SPDX-License-Identifier: MIT
// A timer's tick: the handler each of the window's timers runs.
#pragma once

#include "game/state/game.h"
#include "game/state/timer.h"

namespace graviks {

// One tick of the timer: MoveRocks_Timer, tmrFire_Timer or Timer1_Timer.
void tick(Game& game, Timer timer);

}  // namespace graviks
