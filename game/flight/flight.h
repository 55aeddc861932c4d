// SPDX-License-Identifier: MIT
// The ship's flight: planning a straight flight to a point, and moving along it.
#pragma once

#include "game/state/game.h"

namespace graviks {

inline constexpr double kFlightSpeed = 100;  // twips per motion tick

// Makes (FPX, FPY) the flight target and aims a 100-twip step at it from the ship's centre.
void FlightPath(Game& game, float FPX, float FPY);
// One tick of the ship's motion timer.
void Timer1_Timer(Game& game);

}  // namespace graviks
