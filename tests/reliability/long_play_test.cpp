// SPDX-License-Identifier: MIT
// Long play: a bot that aims and fires plays the game in-process through its event handlers, on
// a clock that runs the three timers at their intervals. After every event the rock array holds
// exactly the elements 0 to number(rocks) - 1 and no value is NaN or infinite; memory stays flat.
//
// The bot's ship waits just left of the field, where no rock can reach it (the drift puts every
// rock back at left >= 0 before testing it against the ship), so that play never ends; from
// there it leads its target, the nearest visible rock, by that rock's drift.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/aim/aim_line.h"
#include "game/levels/levels.h"
#include "game/orders/routing.h"
#include "game/state/counters.h"
#include "game/state/game.h"
#include "game/timers/tick.h"
#include "tests/lib/quiet_host.h"
#include "tests/lib/sanitizers.h"

namespace graviks {
namespace {

using test::kAddressSanitizer;
using test::ProgramEnded;
using test::QuietHost;  // it keeps nothing, so memory stays flat

bool finite(const Box& b) {
  return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.width) &&
         std::isfinite(b.height);
}

// What must hold after every event; empty when it does.
std::string brokenRule(const Game& game) {
  const Form1& f = game.form;
  const WindowVariables& v = game.vars;
  const double n = number(f.rocks);
  if (n != static_cast<double>(f.rock.size())) {
    return "the rocks caption says " + f.rocks.caption + " with " + std::to_string(f.rock.size()) +
           " elements";
  }
  for (std::size_t i = 0; i < f.rock.size(); ++i) {
    if (!finite(f.rock[i])) return "rock " + std::to_string(i) + " is not finite";
  }
  if (!finite(f.Shape1)) return "the ship is not finite";
  const Line& l = f.Line1;
  if (!std::isfinite(l.x1) || !std::isfinite(l.y1) || !std::isfinite(l.x2) ||
      !std::isfinite(l.y2)) {
    return "the aim line is not finite";
  }
  for (std::size_t s = 0; s < kShots; ++s) {
    // A shot that misses flies on for ever; it may leave the finite numbers, never become NaN.
    if (std::isnan(f.bullet[s].left) || std::isnan(f.bullet[s].top)) {
      return "shot " + std::to_string(s) + " is NaN";
    }
    if (!std::isfinite(v.shotStepX[s]) || !std::isfinite(v.shotStepY[s])) {
      return "the step of shot " + std::to_string(s) + " is not finite";
    }
  }
  for (std::size_t k = 0; k < v.driftTableA.size(); ++k) {
    if (!std::isfinite(v.driftTableA[k]) || !std::isfinite(v.driftTableB[k])) {
      return "drift slot " + std::to_string(k) + " is not finite";
    }
  }
  if (!std::isfinite(v.flightTargetX) || !std::isfinite(v.flightTargetY) ||
      !std::isfinite(v.flightStepX) || !std::isfinite(v.flightStepY)) {
    return "the flight is not finite";
  }
  for (const Label* counter : {&f.Ghosts, &f.Score, &f.Kills, &f.Level}) {
    if (!std::isfinite(number(*counter))) return "a counter reads " + counter->caption;
  }
  if (v.levelPending != kTrue && v.levelPending != kFalse) return "levelPending is neither";
  if (v.nextShot < 0 || v.nextShot >= kShots) return "nextShot is out of range";
  return {};
}

// Resident memory of this process, in bytes.
long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

class Bot {
 public:
  explicit Bot(const Edition& edition) : game_(edition, host_) {
    Form_Load(game_);
    // Just left of the field, clear of every rock.
    game_.form.Shape1.left = -600;
    anchorAimLine(game_);
  }

  Game& game() { return game_; }
  QuietHost& host() { return host_; }
  double level() const { return number(game_.form.Level); }

  // Aims at the nearest visible rock, fires, and lets the ticks of a turn pass. Returns false,
  // with the reason in `broken`, once a rule is broken.
  bool turn() {
    // The eight shots take turns: each flies 8 x 12 ticks, 14 400 twips, across the field before
    // it is fired again.
    const int ms = 12 * game_.edition.intervalMs.tmrFire;
    if (const auto target = aimPoint(ms)) {
      if (!event([&] { routeMouseMove(game_, target->x, target->y); })) return false;
      if (!event([&] { routeMouseDown(game_, game_.edition.fireButton, target->x, target->y); })) {
        return false;
      }
    }
    for (int t = 0; t < ms; ++t) {
      ++now_;
      // Timers due together tick in this order, as the window delivers them.
      for (const Timer timer : kTimers) {
        if (now_ % game_.edition.intervalMs[timer] == 0 && !event([&] { tick(game_, timer); })) {
          return false;
        }
      }
    }
    return true;
  }

  std::string broken;

 private:
  struct Point {
    float x, y;
  };

  template <typename Handler>
  bool event(Handler handler) {
    try {
      handler();
    } catch (const ProgramEnded&) {
      broken = "a rock reached the ship";
      return false;
    }
    broken = brokenRule(game_);
    return broken.empty();
  }

  // A point between the ship's centre and where the nearest visible rock's centre will be when a
  // shot gets there, close to the ship so that no rock lies under it. Where a rock is going is
  // seen from where it was at the last turn: rocks pressed together or against an edge bounce on
  // the spot, whatever their drift slots say.
  std::optional<Point> aimPoint(int turnMs) {
    const Form1& f = game_.form;
    const double cx = f.Shape1.left + f.Shape1.width / 2.0;
    const double cy = f.Shape1.top + f.Shape1.height / 2.0;
    std::optional<std::size_t> target;
    double best = INFINITY;
    for (std::size_t i = 0; i < f.rock.size(); ++i) {
      const Picture& r = f.rock[i];
      if (!r.visible) continue;
      const double d = std::hypot(r.left + r.width / 2.0 - cx, r.top + r.height / 2.0 - cy);
      if (d < best) {
        best = d;
        target = i;
      }
    }
    std::vector<Point> was(f.rock.size());
    for (std::size_t i = 0; i < f.rock.size(); ++i) was[i] = {f.rock[i].left, f.rock[i].top};
    was.swap(lastPlaces_);
    if (!target) return std::nullopt;
    const Picture& r = f.rock[*target];
    const Point last = *target < was.size() ? was[*target] : Point{r.left, r.top};
    const double vx = static_cast<double>(r.left - last.x) / turnMs;
    const double vy = static_cast<double>(r.top - last.y) / turnMs;  // twips a ms
    // A shot flies a fifth of the 750-twip aim line a tick of its own, from the line's tip.
    const double shotSpeed = kAimLength / 5 / game_.edition.intervalMs.tmrFire;
    double x = r.left + r.width / 2.0, y = r.top + r.height / 2.0;
    for (int i = 0; i < 3; ++i) {
      const double ms = std::max(0.0, std::hypot(x - cx, y - cy) - kAimLength) / shotSpeed;
      x = r.left + r.width / 2.0 + vx * ms;
      y = r.top + r.height / 2.0 + vy * ms;
    }
    const double d = std::hypot(x - cx, y - cy);
    if (d == 0) return std::nullopt;
    return Point{static_cast<float>(cx + (x - cx) / d * 300),
                 static_cast<float>(cy + (y - cy) / d * 300)};
  }

  QuietHost host_;
  Game game_;
  std::int64_t now_ = 0;           // milliseconds
  std::vector<Point> lastPlaces_;  // of every rock element at the last turn
};

struct Run {
  const char* name;
  const Edition* edition;
};

class LongPlay : public ::testing::TestWithParam<Run> {};

TEST_P(LongPlay, OneHundredLevelsFromTheStart) {
  Bot bot(*GetParam().edition);
  long residentAtLevel10 = 0;
  while (bot.level() < 101) {
    ASSERT_TRUE(bot.turn()) << "level " << bot.level() << ": " << bot.broken;
    if (residentAtLevel10 == 0 && bot.level() >= 10) residentAtLevel10 = residentBytes();
  }
  if (!kAddressSanitizer) {  // it holds freed memory back for a while
    EXPECT_LT(residentBytes() - residentAtLevel10, 4L << 20) << "memory grew in play";
  }
}

// Level 4093 late in its course, as a fixture puts it: 32 762 elements, the last four of them
// full-size rocks in play, the others vaporised pieces, eight vaporisations short of the quota.
// Play creates elements 32 767 and 32 768 and beyond, then goes on through the following levels of
// 4 097 rocks and more, each started eight vaporisations short of its quota too. The window fills a
// large screen (3840 x 2880 pixels): on the usual field so many rocks overlap that every drift tick
// compares millions of pairs.
TEST_P(LongPlay, AcrossTheSixteenBitBoundary) {
  Bot bot(*GetParam().edition);
  bot.host().outer = {3840 * kTwipsPerPixel, 2880 * kTwipsPerPixel};
  Form1& f = bot.game().form;
  // The vaporised pieces lie hidden all over the field; the next level reuses their places.
  const OuterSize field = bot.host().outer;
  f.rock.assign(32762, newRockElement());
  for (std::size_t i = 0; i < f.rock.size(); ++i) {
    f.rock[i].left = static_cast<float>(static_cast<double>(i % 97) / 97 * (field.width - 2355));
    f.rock[i].top =
        static_cast<float>(static_cast<double>(i / 97 % 89) / 89 * (field.height - 1000 - 2355));
  }
  for (std::size_t k = 0; k < 4; ++k) {
    Picture& r = f.rock[f.rock.size() - 4 + k];
    r.left = static_cast<float>(1000 + 3000 * k);
    r.top = 3000;
    r.visible = true;
  }
  f.rocks.caption = text(static_cast<double>(f.rock.size()));
  f.Level.caption = "4093";
  std::size_t mostElements = 0;
  double startedLevel = 0;
  while (bot.level() < 4097) {
    if (bot.level() != startedLevel) {
      startedLevel = bot.level();
      f.Ghosts.caption = text((startedLevel + 3) * 4 - 8);
    }
    ASSERT_TRUE(bot.turn()) << "level " << bot.level() << ": " << bot.broken;
    mostElements = std::max(mostElements, f.rock.size());
  }
  EXPECT_GT(mostElements, 32768u);
}

INSTANTIATE_TEST_SUITE_P(Editions, LongPlay,
                         ::testing::Values(Run{"Sound", &kSoundEdition},
                                           Run{"Silent", &kSilentEdition}),
                         [](const ::testing::TestParamInfo<Run>& row) { return row.param.name; });

}  // namespace
}  // namespace graviks
