// SPDX-License-Identifier: MIT
#include "game/levels/levels.h"

#include <algorithm>
#include <cmath>

#include "game/state/counters.h"
#include "game/state/overlap.h"

namespace graviks {
namespace {

// Quirk: wider than high, the other way round from the start-up rocks and from the elements a hit
// creates (newRockElement).
constexpr float kNewRockWidth = 2355;
constexpr float kNewRockHeight = 2265;

// A random whole-numbered place anywhere from 1 to the window's outer size. Quirk: the rock's own
// size is not allowed for, so it may land partly or wholly beyond the visible field.
void randomPlace(Game& game, Picture& r) {
  const float r1 = game.host.random();
  r.left =
      static_cast<float>(std::floor(r1 * static_cast<double>(game.host.outerSize().width) + 1));
  const float r2 = game.host.random();
  r.top =
      static_cast<float>(std::floor(r2 * static_cast<double>(game.host.outerSize().height) + 1));
}

void moveOff(Game& game, Picture& r, const Box& other) {
  for (int moves = 0; moves < kMaxMovesPerComparison && overlaps(other, r); ++moves) {
    randomPlace(game, r);
  }
}

}  // namespace

void NextLevel(Game& game) {
  Form1& f = game.form;
  game.vars.levelPending = kTrue;
  if (game.edition.levelChangeBoxes) game.host.messageBox("Loading Next Level");
  f.Level.caption = text(number(f.Level) + 1);
  f.Score.caption = text(number(f.Score) + number(f.Level) * 1000);

  // Level L' has L' + 3 rocks: the elements from there upwards leave the array and the others
  // become the new level's rocks. In play the array always holds more elements than that; a
  // level put in place by a test fixture may need some created, and one far past any that play
  // can reach is held to kMaxRockElements, so that memory cannot run out.
  const auto count = static_cast<std::size_t>(
      std::clamp<std::int64_t>(counterIndex(number(f.Level) + 3), 0, kMaxRockElements));
  if (count < f.rock.size()) f.rock.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i == f.rock.size()) f.rock.push_back(newRockElement());
    Picture& r = f.rock[i];
    r.visible = true;
    r.width = kNewRockWidth;
    r.height = kNewRockHeight;
    // Quirk: in the silent edition new rocks may start on top of one another.
    if (game.edition.newRocksClearEachOther) {
      for (std::size_t j = 0; j < i; ++j) moveOff(game, r, f.rock[j]);
    }
    moveOff(game, r, f.Shape1);
  }
  f.rocks.caption = text(static_cast<double>(count));
  f.Ghosts.caption = text(0);
  if (game.edition.levelChangeBoxes) game.host.messageBox("Next Level Loaded");
}

}  // namespace graviks
