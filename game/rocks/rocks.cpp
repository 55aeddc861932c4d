#include "game/rocks/rocks.h"

#include <string>

#include "game/state/counters.h"
#include "game/state/overlap.h"

namespace graviks {
namespace {

// Moves rock i one drift step with slot k and puts it back inside the field's edges. The edge
// rules run top, left, bottom, right; each sees what the ones before it stored.
void drift(Game& game, Picture& r, int k) {
  double& a = game.vars.driftTableA[k];
  double& b = game.vars.driftTableB[k];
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
  if (r.top + r.height > static_cast<float>(outer.height - 1000.0)) {
    r.top = static_cast<float>(outer.height - 1000.0 - r.height);
    b = -b;
  }
  if (r.left + r.width > outer.width) {
    r.left = static_cast<float>(static_cast<double>(outer.width) - r.width);
    a = -a;
  }
}

}  // namespace

void MoveRocks_Timer(Game& game) {
  GameState& v = game.vars;
  v.driftIndex = 0;
  const std::int64_t last = counterIndex(number(game.form.rocks) - 1);
  for (v.rockIndex = 0; v.rockIndex <= last; ++v.rockIndex) {
    const std::int64_t i = v.rockIndex;
    if (game.form.rock[static_cast<std::size_t>(i)].visible) {
      drift(game, game.form.rock[static_cast<std::size_t>(i)], v.driftIndex);
      bounceRock(game, i, v.driftIndex);
      shipTest(game, i);
      v.driftIndex = v.driftIndex < 15 ? static_cast<std::int16_t>(v.driftIndex + 1) : 0;
    }
    if (v.levelPending != kFalse) return;
  }
}

void bounceRock(Game& game, std::int64_t i, int slot) {
  GameState& v = game.vars;
  double& a = v.driftTableA[slot];
  double& b = v.driftTableB[slot];
  const Picture& ri = game.form.rock[static_cast<std::size_t>(i)];
  const std::int64_t last = counterIndex(number(game.form.rocks) - 1);
  for (v.otherRockIndex = 0; v.otherRockIndex <= last; ++v.otherRockIndex) {
    const std::int64_t j = v.otherRockIndex;
    const Picture& rj = game.form.rock[static_cast<std::size_t>(j)];
    if (j != i && rj.visible && overlaps(rj, ri)) {
      a = -a;
      b = -b;
      if (rj.left > ri.left && a > 0) a = -a;
      if (rj.left + rj.width < ri.left + ri.width && a < 0) a = -a;
      if (rj.top > ri.top && b > 0) b = -b;
      if (rj.top + rj.height < ri.top + ri.height && b < 0) b = -b;
    }
    if (v.levelPending != kFalse) return;
  }
}

void shipTest(Game& game, std::int64_t i) {
  const Form1& f = game.form;
  if (!overlaps(f.Shape1, f.rock[static_cast<std::size_t>(i)])) return;
  const std::string message = "You got to Level " + f.Level.caption + ", Destroying " +
                              f.Kills.caption + " rock. Creating a score of " + f.Score.caption +
                              "!";
  game.host.messageBox(message);
  game.host.endProgram();
}

}  // namespace graviks
