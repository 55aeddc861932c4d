// SPDX-License-Identifier: MIT
// The eight shots: their flight, their hits, splitting and vaporising rocks, and the counters.
#pragma once

#include "game/state/game.h"

namespace graviks {

inline constexpr float kVaporiseBelow = 300;  // a halved piece narrower than this is vaporised

// One tick of the shot timer.
void tmrFire_Timer(Game& game);

}  // namespace graviks
