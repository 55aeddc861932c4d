// SPDX-License-Identifier: MIT
#include "game/rocks/rocks.h"

#include <algorithm>
#include <optional>
#include <string>

#include "game/rocks/rock_grid.h"
#include "game/state/counters.h"
#include "game/state/overlap.h"

namespace graviks {
namespace {

// Moves rock i one drift step with slot k and puts it back inside the field's edges. The edge
// rules run top, left, bottom, right; each sees what the ones before it stored.
void drift(Game& game, Picture& r, std::size_t k) {
  double& a = game.vars.driftTableA[k];
  double& b = game.vars.driftTableB[k];
  // Quirk: the step is the slot over the rock's own size, so a halved piece drifts twice as fast.
  r.left = static_cast<float>(r.left + a / r.width);
  r.top = static_cast<float>(r.top + b / r.height);
  if (r.top < 0) {
    r.top = 0;
    b = -b;
  }
  if (r.left < 0) {
    r.left = 0;
    a = -a;
  }
  const OuterSize outer = game.host.outerSize();
  // Quirk: the outer size counts the title bar and the frame, so the bottom bounce line lies less
  // than 1000 twips above the client area's bottom by their height, the right one beyond its edge.
  if (r.top + r.height > static_cast<float>(outer.height - 1000.0)) {
    r.top = static_cast<float>(outer.height - 1000.0 - r.height);
    b = -b;
  }
  if (r.left + r.width > outer.width) {
    r.left = static_cast<float>(static_cast<double>(outer.width) - r.width);
    a = -a;
  }
}

// Rock i overlaps rock j: turn slot (a, b) so that rock i heads away from j.
void turnSlot(double& a, double& b, const Picture& rj, const Picture& ri) {
  a = -a;
  b = -b;
  if (rj.left > ri.left && a > 0) a = -a;
  if (rj.left + rj.width < ri.left + ri.width && a < 0) a = -a;
  if (rj.top > ri.top && b > 0) b = -b;
  if (rj.top + rj.height < ri.top + ri.height && b < 0) b = -b;
}

std::size_t visibleRocks(const std::vector<Picture>& rocks) {
  return static_cast<std::size_t>(
      std::count_if(rocks.begin(), rocks.end(), [](const Picture& r) { return r.visible; }));
}

void moveRocks(Game& game, bool useGrid) {
  WindowVariables& v = game.vars;
  v.driftIndex = 0;
  // Quirk: the rocks caption, not the array, says how many elements there are.
  const std::int64_t last = counterIndex(number(game.form.rocks) - 1);
  std::optional<RockGrid> grid;
  if (useGrid && v.levelPending == kFalse && visibleRocks(game.form.rock) > kGridFrom) {
    grid.emplace(game.form.rock);
  }
  for (v.rockIndex = 0; v.rockIndex <= last; ++v.rockIndex) {
    const std::int64_t i = v.rockIndex;
    if (game.form.rock[static_cast<std::size_t>(i)].visible) {
      const auto k = static_cast<std::size_t>(v.driftIndex);
      drift(game, game.form.rock[static_cast<std::size_t>(i)], k);
      if (grid) {
        const auto& rocks = game.form.rock;
        const auto index = static_cast<std::uint32_t>(i);
        for (const std::uint32_t j : grid->movedAndOverlapping(index)) {
          turnSlot(v.driftTableA[k], v.driftTableB[k], rocks[j], rocks[index]);
        }
        v.otherRockIndex = last + 1;  // where the loop over every other rock ends
      } else {
        bounceRock(game, i, k);
      }
      shipTest(game, i);
      v.driftIndex = v.driftIndex < 15 ? static_cast<std::int16_t>(v.driftIndex + 1) : 0;
    }
    // Quirk: while a new level waits for the mouse, only rock 0 drifts.
    if (v.levelPending != kFalse) return;
  }
}

}  // namespace

void MoveRocks_Timer(Game& game) {
  moveRocks(game, true);
}

void moveRocksComparingAllPairs(Game& game) {
  moveRocks(game, false);
}

void bounceRock(Game& game, std::int64_t i, std::size_t slot) {
  WindowVariables& v = game.vars;
  double& a = v.driftTableA[slot];
  double& b = v.driftTableB[slot];
  const Picture& ri = game.form.rock[static_cast<std::size_t>(i)];
  // Quirk: the rocks caption, not the array, says how many elements there are.
  const std::int64_t last = counterIndex(number(game.form.rocks) - 1);
  for (v.otherRockIndex = 0; v.otherRockIndex <= last; ++v.otherRockIndex) {
    const std::int64_t j = v.otherRockIndex;
    const Picture& rj = game.form.rock[static_cast<std::size_t>(j)];
    if (j != i && rj.visible && overlaps(rj, ri)) turnSlot(a, b, rj, ri);
    if (v.levelPending != kFalse) return;
  }
}

void shipTest(Game& game, std::int64_t i) {
  const Form1& f = game.form;
  if (!overlaps(f.Shape1, f.rock[static_cast<std::size_t>(i)])) return;
  // Quirk: "rock" stays singular whatever the count.
  const std::string message = "You got to Level " + f.Level.caption + ", Destroying " +
                              f.Kills.caption + " rock. Creating a score of " + f.Score.caption +
                              "!";
  game.host.gameOver();
  game.host.messageBox(message);
  game.host.endProgram();
}

}  // namespace graviks
