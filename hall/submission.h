// SPDX-License-Identifier: MIT
// A game sent to the hall, read strictly before anything replays it: only what a real game's
// recording holds, written as the game writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"
#include "game/state/host.h"

namespace graviks::hall {

// The longest line a recording writes, `# final` aside: a press with two coordinates at the
// largest scale is under 40 bytes.
inline constexpr std::size_t kMaxEventLine = 64;
// The state a recording ends with grows with the rocks of the level; the busiest level a game
// can reach prints well under this.
inline constexpr std::size_t kMaxFinalLine = 256 * 1024;
// A window's side in pixels, frame included: the largest a desktop gives a window.
inline constexpr int kMaxWindowPixels = 16384;
// Consecutive ticks of one timer that one line may hold (a pause stops every timer).
inline constexpr std::int64_t kMaxTicksALine = 1'000'000;

// What a submission is refused for, saying where.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One recording: a game, or one run of a game continued later.
struct Piece {
  std::string script;  // the lines to replay, each ending in '\n'
  std::size_t lines = 0;
  std::string final;  // the state its `# final` line holds
};

struct Submission {
  const Edition* edition = nullptr;
  std::vector<Piece> pieces;
  std::string id;       // the hash of the edition, its version and every event, in hex
  OuterSize largest{};  // the largest outer size the game read
  std::uint64_t moves = 0, presses = 0;
  std::uint64_t ticks[3] = {};  // by timer, in Timer's order
};

// Reads a whole submission, one or more recordings one after another. Throws Refusal naming the
// line at fault.
Submission readSubmission(std::string_view text);

}  // namespace graviks::hall
