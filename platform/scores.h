// SPDX-License-Identifier: MIT
// The best scores: the ten best games of an edition, kept between runs in the player's store
// (platform/store.h) and shown when a game ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"
#include "game/state/form.h"
#include "platform/store.h"

namespace graviks::platform {

struct ScoreEntry {
  std::uint64_t score = 0;
  std::uint64_t level = 1;      // the level reached
  std::uint64_t vaporised = 0;  // pieces vaporised in the game
  std::string date;             // when the game ended (utcDate)

  bool operator==(const ScoreEntry&) const = default;
};

inline constexpr std::size_t kBestScores = 10;
// The counters are doubles: every whole number up to here is exact.
inline constexpr std::uint64_t kMaxCounter = std::uint64_t{1} << 53;

// The table, best first: the higher score, then the earlier game; of two games that ended in the
// same second with the same score, the one in the table first.
class ScoreTable {
 public:
  const std::vector<ScoreEntry>& entries() const { return entries_; }
  // Puts a game's entry in its place; where (0 the best) if it made the table.
  std::optional<std::size_t> add(ScoreEntry entry);

 private:
  std::vector<ScoreEntry> entries_;
};

// The table as the store keeps it: a line with the format's name and version, a line with the
// number of entries, then one entry a line ("SCORE LEVEL VAPORISED DATE").
std::string formatScores(const ScoreTable& table);

// Why a kept table cannot be read: damaged, or written by a later version of the format.
class BadScores : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The table of formatScores' text; BadScores for anything else, every value checked.
ScoreTable parseScores(std::string_view text);

// The entry of a game that has just ended, from its counters (the captions of Score, Level and
// Kills); nothing when they hold no whole numbers a game can reach (a test's fixture may set
// anything).
std::optional<ScoreEntry> entryOf(const Form1& form, std::string date);

// The name of the edition's table in the store.
std::string scoresDocument(const Edition& edition);

// The edition's table in the store, empty when there is none. A damaged one is kept aside (the
// store tells the player) and the table starts afresh; one that cannot be read now stays as it is
// (the store tells the player) and the table shown is empty.
ScoreTable loadScores(Store& store, const Edition& edition);

// Takes a game's entry into the edition's table in the store, together with whatever other games
// put there meanwhile. Returns the table and where the entry went, if it made the table; when the
// store could not keep it, it has told the player so.
struct TakenScore {
  ScoreTable table;
  std::optional<std::size_t> place;
};
TakenScore takeScore(Store& store, const Edition& edition, const ScoreEntry& entry);

// At the end of a game: takes its entry (entryOf; none when its counters hold no numbers a game
// can reach) into the edition's table in the store and returns the table to show the player,
// with the entry's place if it made the table.
TakenScore scoresAtGameEnd(Store& store, const Edition& edition,
                           const std::optional<ScoreEntry>& entry);

// The table as the player reads it, with the entry at `marked` pointed out.
std::string scoresText(const Edition& edition, const ScoreTable& table,
                       std::optional<std::size_t> marked);

// An entry's date (utcDate) in the player's local time, to the minute: "2026-12-13 16:07".
std::string localDate(std::string_view utc);

// The name of the recording kept for the entry: "best-" + edition id + "-" + the entry's date as
// digits and letters in lower case ("20261213t150738z") + "-" + score + "-" + level + "-" +
// vaporised.
std::string recordingName(const Edition& edition, const ScoreEntry& entry);
// The prefix every recording name of the edition starts with: "best-" + edition id + "-".
std::string recordingPrefix(const Edition& edition);

}  // namespace graviks::platform
