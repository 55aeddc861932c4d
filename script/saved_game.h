// SPDX-License-Identifier: MIT
// A game in play as text, so that it can stop and later go on exactly as if it never had: the
// controls' changing properties, the window-level variables, the random source's position and
// the outer size the rules last read. A saved game is input the next time the program starts, so
// the reader checks every value against what the rules can produce and refuses anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "game/levels/levels.h"
#include "game/state/game.h"
#include "game/state/host.h"

namespace graviks::script {

// The format this version writes and the only one it reads. A change to what is kept, or how,
// takes the next number: an older program then refuses the newer file instead of misreading it.
inline constexpr int kSavedGameFormat = 1;

// The random source's position right after Form_Load, which draws once a drift slot.
inline constexpr std::uint64_t kLoadDraws = kDriftSlots;
// Far beyond an hour of play: a level change draws only for a rock that lands on the ship or, in
// the silent edition, on another rock. It bounds the time restoring the position takes (the
// source is run forward that far) to a fraction of a second.
inline constexpr std::uint64_t kMaxSavedDraws = std::uint64_t{1} << 24;
// Each rock a level starts with leaves at most eight elements (itself and seven halves) before
// the level changes, and a level starts with at most kMaxRockElements.
inline constexpr std::int64_t kMaxSavedRocks = 8 * kMaxRockElements;

// The longest saved game read: room for kMaxSavedRocks rocks of the longest numbers.
inline constexpr std::size_t kMaxSavedGameBytes = std::size_t{64} << 20;

struct SavedGame {
  Form1 form;  // the properties that are not kept keep their start-up values
  WindowVariables vars;
  OuterSize outer;
  std::uint64_t draws = kLoadDraws;
};

// A saved game that cannot be played; the message says what is wrong, with its line.
struct BadSave {
  std::string message;
};

// The text of the game as it stands; `outer` is the outer size the rules last read and `draws`
// the random source's position.
std::string writeSavedGame(const Game& game, OuterSize outer, std::uint64_t draws);

// Reads a saved game of the edition. Throws BadSave for a text that is not one whole saved game
// of this format and edition, or that holds a value the rules could not have produced.
SavedGame readSavedGame(const Edition& edition, std::string_view contents);

}  // namespace graviks::script
