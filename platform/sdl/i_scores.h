// The desktop's best scores: kept in the player's data folder, shown on standard output.
#pragma once

#include <ostream>

#include "editions/edition.h"
#include "game/state/form.h"

namespace graviks::platform {

// --scores: prints the edition's table on `out`; what the store has to say goes to `err`.
void printBestScores(const Edition& edition, std::ostream& out, std::ostream& err);

// At the rules' game over: takes the game's entry into the edition's table and prints the table
// on `out`, the entry marked. A table that cannot be kept costs a message on `err`, nothing more.
void showGameScores(const Edition& edition, const Form1& form, std::ostream& out,
                    std::ostream& err);

}  // namespace graviks::platform
