// SPDX-License-Identifier: MIT
// The game in the page: the field, its timers, the mouse, and the game reaching the page through
// them.
#pragma once

#include <string>

#include "editions/edition.h"

namespace graviks::platform {

// Starts the edition's game in the page and returns; from then on the page's events drive it.
void startProgram(const Edition& edition);
// A recording is watched in place of the game in play: the game is kept, as when the page is
// left, and stops taking input and ticks. True when the page showed the best scores, which come
// back once the watch is stopped or has ended (backToScores).
bool leaveGame();
void backToScores();
// Says why a recording cannot be watched on the best scores' screen, if the page shows it: false
// when it does not.
bool sayOnScores(const std::string& text);

}  // namespace graviks::platform
