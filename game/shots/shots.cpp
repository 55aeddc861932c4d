#include "game/shots/shots.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "game/levels/levels.h"
#include "game/state/counters.h"
#include "game/state/overlap.h"

namespace graviks {
namespace {

// The shot's top-left corner lies strictly inside the rock's rectangle.
bool holds(const Extent& e, float x, float y) {
  return x > e.left && x < e.right && y > e.top && y < e.bottom;
}

bool hits(const Shape& shot, const Picture& r) {
  return holds(extentOf(r), shot.left, shot.top);
}

void add(Label& counter, double amount) {
  counter.caption = text(number(counter) + amount);
}

// Shot s has hit rock r: pay, carry the shot on, and split or vaporise the piece.
void hit(Game& game, std::size_t s, std::size_t r) {
  Form1& f = game.form;
  GameState& v = game.vars;
  if (game.edition.sounds) game.host.playSound("hit.wav");
  add(f.Score, number(f.Level) * 10);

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
  // Its index is number(rocks), which is always the first free one.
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

// For each shot, the first rock that holds its top-left corner as the hit phase begins, or the
// first index past the field when none does. One pass over the field serves all eight shots.
std::array<std::int64_t, kShots> firstRocksHolding(const Form1& f, std::int64_t last) {
  // The eight corners side by side, so that one rock is tested against all of them at once.
  std::array<float, kShots> xs, ys;
  for (std::size_t s = 0; s < kShots; ++s) {
    xs[s] = f.bullet[s].left;
    ys[s] = f.bullet[s].top;
  }
  // Most rocks of a large field lie nowhere near the shots: one look at the box around all
  // eight corners passes them over. A corner that is NaN hits nothing and stays out of the box.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Extent around{kInf, kInf, -kInf, -kInf};
  for (std::size_t s = 0; s < kShots; ++s) {
    if (std::isnan(xs[s]) || std::isnan(ys[s])) continue;
    around = {std::min(around.left, xs[s]), std::min(around.top, ys[s]),
              std::max(around.right, xs[s]), std::max(around.bottom, ys[s])};
  }
  std::array<std::int64_t, kShots> first;
  first.fill(last + 1);
  unsigned pending = (1u << kShots) - 1;
  for (std::int64_t r = 0; r <= last && pending != 0; ++r) {
    const Picture& rock = f.rock[static_cast<std::size_t>(r)];
    if (!rock.visible) continue;
    const Extent e = extentOf(rock);
    if (!(e.right > around.left && e.left < around.right && e.bottom > around.top &&
          e.top < around.bottom)) {
      continue;
    }
    unsigned inside = 0;
    for (unsigned s = 0; s < kShots; ++s)
      inside |= static_cast<unsigned>(holds(e, xs[s], ys[s])) << s;
    for (unsigned found = inside & pending; found != 0; found &= found - 1) {
      first[static_cast<std::size_t>(std::countr_zero(found))] = r;
    }
    pending &= ~inside;
  }
  return first;
}

// The first rock from r on that is visible and holds the shot's corner, or last + 1.
std::int64_t nextHolding(const Form1& f, const Shape& shot, std::int64_t r, std::int64_t last) {
  while (r <= last && !(f.rock[static_cast<std::size_t>(r)].visible &&
                        hits(shot, f.rock[static_cast<std::size_t>(r)]))) {
    ++r;
  }
  return r;
}

void shotTick(Game& game, bool skipAhead) {
  Form1& f = game.form;
  GameState& v = game.vars;
  for (v.shotIndex = 0; v.shotIndex <= 7; ++v.shotIndex) {
    Shape& shot = f.bullet[static_cast<std::size_t>(v.shotIndex)];
    shot.left = shot.left + v.shotStepX[static_cast<std::size_t>(v.shotIndex)];
    shot.top = shot.top + v.shotStepY[static_cast<std::size_t>(v.shotIndex)];
  }

  if (v.levelPending != kFalse) {
    // No pair is tested: the first shot's pass ends at its first rock, or at once with none.
    v.shotIndex = 0;
    v.rockLoopIndex = 0;
    return;
  }

  // A rock that holds no shot as the hit phase begins can only come to hold one through a hit
  // of this tick, which reshapes it or creates it. Below the first rock that held its shot, a
  // pass therefore visits only the rocks reshaped so far; from that rock on, and once its shot
  // has hit and been carried on, it goes straight to the next rock that holds the shot. A skipped
  // rock would not have been hit, so the result is the same as visiting every rock.
  std::array<std::int64_t, kShots> from{};
  if (skipAhead) from = firstRocksHolding(f, counterIndex(number(f.rocks) - 1));
  std::vector<std::int64_t> reshaped;  // rocks hit in this tick, in index order

  for (v.shotIndex = 0; v.shotIndex <= 7; ++v.shotIndex) {
    const auto s = static_cast<std::size_t>(v.shotIndex);
    // Pieces created during this shot's pass wait for the next shot's pass.
    const std::int64_t last = counterIndex(number(f.rocks) - 1);
    bool ownHit = false;
    const auto following = [&](std::int64_t r) {
      if (!skipAhead) return r + 1;
      if (!ownHit && r + 1 < from[s]) {
        const auto h = std::upper_bound(reshaped.begin(), reshaped.end(), r);
        return h != reshaped.end() && *h < from[s] ? *h : from[s];
      }
      return nextHolding(f, f.bullet[s], r + 1, last);
    };
    for (v.rockLoopIndex = following(-1); v.rockLoopIndex <= last;
         v.rockLoopIndex = following(v.rockLoopIndex)) {
      if (v.levelPending != kFalse) return;
      const auto r = static_cast<std::size_t>(v.rockLoopIndex);
      if (f.rock[r].visible && hits(f.bullet[s], f.rock[r])) {
        reshaped.insert(std::lower_bound(reshaped.begin(), reshaped.end(), v.rockLoopIndex),
                        v.rockLoopIndex);
        ownHit = true;
        hit(game, s, r);
      }
      if (v.levelPending != kFalse) return;
    }
    if (v.levelPending != kFalse) return;
  }
}

}  // namespace

void tmrFire_Timer(Game& game) {
  shotTick(game, true);
}

void tmrFireVisitingEveryRock(Game& game) {
  shotTick(game, false);
}

}  // namespace graviks
