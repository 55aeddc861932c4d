// SPDX-License-Identifier: MIT
// The aim line: it follows the pointer over the window, and the ship wherever it flies.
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

}  // namespace graviks
