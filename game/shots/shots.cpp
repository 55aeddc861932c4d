// SPDX-License-Identifier: MIT
#include "game/shots/shots.h"

#include <cstddef>
#include <cstdint>

#include "game/levels/levels.h"
#include "game/state/counters.h"
#include "game/state/overlap.h"

namespace graviks {
namespace {

// Quirk: only the shot's top-left corner counts, strictly inside the rock's rectangle; a parked
// shot (zero step) hits too.
bool hits(const Shape& shot, const Picture& r) {
  const Extent e = extentOf(r);
  return shot.left > e.left && shot.left < e.right && shot.top > e.top && shot.top < e.bottom;
}

void add(Label& counter, double amount) {
  counter.caption = text(number(counter) + amount);
}

// Shot s has hit rock r: pay, carry the shot on, and split or vaporise the piece.
void hit(Game& game, std::size_t s, std::size_t r) {
  Form1& f = game.form;
  WindowVariables& v = game.vars;
  if (game.edition.sounds) game.host.playSound("hit.wav");
  add(f.Score, number(f.Level) * 10);

  // Quirk: the shot is carried 100 of its steps on, and may hit a later rock in this pass.
  Shape& shot = f.bullet[s];
  shot.left = static_cast<float>(shot.left + static_cast<double>(v.shotStepX[s]) * 100);
  shot.top = static_cast<float>(shot.top + static_cast<double>(v.shotStepY[s]) * 100);

  // The hit piece keeps its upper right quarter...
  {
    Picture& piece = f.rock[r];
    piece.left = static_cast<float>(piece.left + static_cast<double>(piece.width) / 2);
    piece.width = static_cast<float>(static_cast<double>(piece.width) / 2);
    piece.height = static_cast<float>(static_cast<double>(piece.height) / 2);
  }
  // ...and a new element at the end of the array takes the lower left quarter.
  // Quirk: it is addressed through the rocks caption, number(rocks) - 1 once counted.
  f.rock.push_back(newRockElement());
  add(f.rocks, 1);
  const Picture& piece = f.rock[r];
  Picture& twin = f.rock[static_cast<std::size_t>(counterIndex(number(f.rocks) - 1))];
  twin.width = piece.width;
  twin.height = piece.height;
  twin.left = static_cast<float>(static_cast<double>(piece.left) - piece.width);
  twin.top = static_cast<float>(static_cast<double>(piece.top) + piece.height);

  if (piece.width >= kVaporiseBelow) {
    twin.visible = true;
    return;
  }
  add(f.Score, number(f.Level) * 100);
  add(f.Kills, 1);
  f.rock[r].visible = false;
  f.rock[static_cast<std::size_t>(counterIndex(number(f.rocks) - 1))].visible = false;
  add(f.Ghosts, 1);
  if ((number(f.Level) + 3) * 4 < number(f.Ghosts) + 1) NextLevel(game);
}

}  // namespace

void tmrFire_Timer(Game& game) {
  Form1& f = game.form;
  WindowVariables& v = game.vars;
  for (v.shotIndex = 0; v.shotIndex <= 7; ++v.shotIndex) {
    Shape& shot = f.bullet[static_cast<std::size_t>(v.shotIndex)];
    shot.left = shot.left + v.shotStepX[static_cast<std::size_t>(v.shotIndex)];
    shot.top = shot.top + v.shotStepY[static_cast<std::size_t>(v.shotIndex)];
  }

  for (v.shotIndex = 0; v.shotIndex <= 7; ++v.shotIndex) {
    const auto s = static_cast<std::size_t>(v.shotIndex);
    // Quirk: the rocks caption, not the array, says how many elements there are. Pieces created
    // during this shot's pass wait for the next shot's pass.
    const std::int64_t last = counterIndex(number(f.rocks) - 1);
    // Counted in a local that the window-level counter follows, so that it stands wherever the
    // pass stops: a count kept in memory alone makes every step wait for the last one's store.
    std::int64_t i = 0;
    for (; i <= last; ++i) {
      v.rockLoopIndex = i;
      // Quirk: while a new level waits for the mouse, shots fly through the rocks.
      if (v.levelPending != kFalse) return;
      const auto r = static_cast<std::size_t>(i);
      if (f.rock[r].visible && hits(f.bullet[s], f.rock[r])) hit(game, s, r);
      if (v.levelPending != kFalse) return;
    }
    v.rockLoopIndex = i;
    if (v.levelPending != kFalse) return;
  }
}

}  // namespace graviks
