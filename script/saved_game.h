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
// The highest level a saved game is read at. Level L holds at most 4 (L + 3) pieces in sight,
// and they may lie on one spot (a new rock keeps its element's old place, an edge puts rocks
// back on one line), where the drift tick turns a slot for every pair of them: here 4096 pieces,
// whose tick takes about as long as the crowded field of level 4094 that the long-play test plays
// (MoveRocks_Pile and MoveRocks_Crowd in bench/handlers_bench.cpp). A game played by hand never
// comes near: reaching level L takes about 3.5 L² hits, here 3.6 million.
inline constexpr std::int64_t kMaxSavedLevel = 1021;

// The rock elements level L can hold: each of its L + 3 rocks leaves at most eight (itself and
// seven halves), the last of them with the vaporisation that changes the level.
constexpr std::int64_t mostRockElements(std::int64_t level) {
  return 8 * (level + 3) - 1;
}
// The pieces in sight at level L, with the `vaporised` of this level: each rock splits into at
// most four, and a piece vaporised is one of them gone.
constexpr std::int64_t mostPiecesInSight(std::int64_t level, std::int64_t vaporised) {
  return 4 * (level + 3) - vaporised;
}
inline constexpr std::int64_t kMaxSavedRocks = mostRockElements(kMaxSavedLevel);

// The longest saved game read: a longer one is refused whole, and within it the reader refuses a
// rock count beyond its level at the count's line. A game kept at a high level takes megabytes,
// and must still continue.
inline constexpr std::size_t kMaxSavedGameBytes = std::size_t{64} << 20;
// The longest line: the longest the game writes (the shots' places, 16 numbers) many times over.
// Splitting a line of millions of words would take gigabytes.
inline constexpr std::size_t kMaxSavedLineBytes = 4096;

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
