// SPDX-License-Identifier: MIT
// hall_play_game: plays a whole game through the game runner with the game's own recorder, as the
// programs record one, aiming at the rocks and in the end flying into one, so that the hall's
// tests have real recordings that end at the rules' game over.
//
// Usage: hall_play_game EDITION RECORDING SHOTS [WIDTH HEIGHT] [--stop-after MS CONTINUED]
//                       [--evade MS]
//   SHOTS: the shots fired (one at a rock every 300 ms) before the ship flies into a rock.
//   WIDTH HEIGHT: the window's outer size in pixels (the default size otherwise).
//   --stop-after: the program stops after MS of play, recording into RECORDING, and the game is
//   continued from where it stopped, recording into CONTINUED.
//   --evade: for MS of play the ship keeps away from the rocks, firing at a rock every 2 s, then
//   it seeks them out (SHOTS is not used): a long game, as the benchmark of the hall proves.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "game/orders/routing.h"
#include "game/state/form.h"
#include "game/state/random.h"
#include "game/timers/tick.h"
#include "platform/frame.h"
#include "platform/runner.h"
#include "script/record.h"
#include "script/saved_game.h"

namespace {

using namespace graviks;

struct Ended {};

class Port final : public platform::Port {
 public:
  explicit Port(OuterSize outer) : outer_(outer) {}
  OuterSize outerSize() override { return outer_; }
  platform::Frame frameOf(const Form1& form) override {
    return platform::frameOf(form, platform::kClientPixelsWide, platform::kClientPixelsHigh);
  }
  void show(const platform::Frame&, const platform::Frame&) override {}
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void end() override { throw Ended{}; }
  void runTimers(bool) override {}
  void soundLevel(double) override {}

 private:
  OuterSize outer_;
};

// A point towards a visible rock, a little way from the ship, so that the pointer is over the
// field (a rock picture takes the moves over it), in whole pixels as a window reports it.
std::optional<std::pair<float, float>> rockCentre(const Game& game, std::size_t nth) {
  const auto& rocks = game.form.rock;
  const Shape& ship = game.form.Shape1;
  const float sx = ship.left + ship.width / 2, sy = ship.top + ship.height / 2;
  std::size_t seen = 0;
  for (std::size_t k = 0; k < 2 * rocks.size(); ++k) {
    const auto& r = rocks[k % rocks.size()];
    if (!r.visible) continue;
    if (seen++ < nth) continue;
    const float dx = r.left + r.width / 2 - sx, dy = r.top + r.height / 2 - sy;
    const float d = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
    const auto pixel = [](float twips) {
      return static_cast<float>(static_cast<int>(twips / kTwipsPerPixel) * kTwipsPerPixel);
    };
    return std::pair{pixel(sx + dx * 600 / d), pixel(sy + dy * 600 / d)};
  }
  return std::nullopt;
}

// The game in play looked ahead on a copy: the random source from where the game stands, and
// the game over noticed.
class Lookahead final : public Host {
 public:
  Lookahead(std::uint64_t draws, OuterSize outer) : random_(draws), outer_(outer) {}
  float random() override { return random_.next(); }
  OuterSize outerSize() override { return outer_; }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  void gameOver() override { over = true; }
  [[noreturn]] void endProgram() override { throw Ended{}; }

  bool over = false;

 private:
  RandomSource random_;
  OuterSize outer_;
};

// The room between the ship and the nearest rock, in twips (negative when they overlap).
float room(const Form1& form) {
  const Shape& ship = form.Shape1;
  const float sx = ship.left + ship.width / 2, sy = ship.top + ship.height / 2;
  float nearest = 1e9f;
  for (const auto& r : form.rock) {
    if (!r.visible) continue;
    const float dx = r.left + r.width / 2 - sx, dy = r.top + r.height / 2 - sy;
    nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy) - (r.width + ship.width) / 2);
  }
  return nearest;
}

constexpr long kLookAheadMs = 2500;

// How the game goes on for kLookAheadMs after `t` with the player's `order` now: the milliseconds
// it lasts, then the least room it leaves between ship and rocks.
std::pair<long, float> ahead(const platform::GameRunner& runner, OuterSize outer, long t,
                             const std::function<void(Game&)>& order) {
  const Game& now = runner.game();
  Lookahead host(runner.draws(), outer);
  Game game(now.edition, host);
  game.form = now.form;
  game.vars = now.vars;
  long s = 1;
  float least = 1e9f;
  try {
    order(game);
    for (; s <= kLookAheadMs && !host.over; ++s) {
      for (const Timer timer : kTimers) {
        if ((t + s) % now.edition.intervalMs[timer] != 0) continue;
        tick(game, timer);
        if (timer == Timer::MoveRocks) least = std::min(least, room(game.form));
        if (game.vars.levelPending == kTrue) {
          // A new level starts at the pointer's next move, which the player makes at once.
          const Shape& ship = game.form.Shape1;
          routeMouseMove(game, ship.left + ship.width / 2, ship.top + ship.height / 2);
        }
      }
    }
  } catch (const Ended&) {
  }
  return {host.over ? s : kLookAheadMs + 1, host.over ? -1e9f : least};
}

// The player's orders: the pointer moved, the ship sent to a point, a shot fired.
void aim(Game& game, std::pair<float, float> at) {
  routeMouseMove(game, at.first, at.second);
}
void fly(Game& game, std::pair<float, float> at) {
  routeMouseMove(game, at.first, at.second);
  routeMouseDown(game, game.edition.flyButton, at.first, at.second);
}
void fire(Game& game, std::pair<float, float> at) {
  routeMouseDown(game, game.edition.fireButton, at.first, at.second);
}

// Where the ship is best sent now, if anywhere: of the points around it, the one whose flight
// lasts longest, then leaves the most room (`away`), or the one that ends the game soonest.
std::optional<std::pair<float, float>> steer(const platform::GameRunner& runner, OuterSize outer,
                                             long t, bool away) {
  const Shape& ship = runner.game().form.Shape1;
  const float sx = ship.left + ship.width / 2, sy = ship.top + ship.height / 2;
  std::optional<std::pair<float, float>> best;
  // A new level's rocks stand where they were placed until the pointer moves, and the ship's
  // flight may carry it among them: a player keeping away moves at once (as ahead() has it).
  auto bestOutcome = away && runner.game().vars.levelPending == kTrue
                         ? std::pair{-1L, -1e9f}
                         : ahead(runner, outer, t, [](Game&) {});
  constexpr int kWays = 16;
  constexpr float kMargin = 20 * kTwipsPerPixel;
  // The window's client area, whose size the pointer stays within.
  const float wide = outer.width - (kDefaultOuterSize.width - kClientWidth);
  const float high = outer.height - (kDefaultOuterSize.height - kClientHeight);
  for (int k = 0; k < 2 * kWays; ++k) {
    const double a = 2 * std::numbers::pi * k / kWays;
    const double far = k < kWays ? 1000 : 3000;
    const auto pixel = [](double twips, float most) {
      const double inside =
          std::clamp(twips, static_cast<double>(kMargin), static_cast<double>(most - kMargin));
      return static_cast<float>(static_cast<int>(inside / kTwipsPerPixel) * kTwipsPerPixel);
    };
    const std::pair point{pixel(sx + far * std::cos(a), wide), pixel(sy + far * std::sin(a), high)};
    const auto outcome = ahead(runner, outer, t, [&](Game& game) { fly(game, point); });
    if (away ? outcome > bestOutcome : outcome < bestOutcome) {
      bestOutcome = outcome;
      best = point;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "usage: hall_play_game EDITION RECORDING SHOTS [WIDTH HEIGHT] [--stop-after MS "
                 "CONTINUED]\n";
    return 2;
  }
  const Edition* edition = findEdition(args[0]);
  if (edition == nullptr) return 2;
  const int shots = std::atoi(std::string(args[2]).c_str());
  OuterSize outer = kDefaultOuterSize;
  long stopAfter = -1, evade = 0;
  std::string continued;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--stop-after" && i + 2 < args.size()) {
      stopAfter = std::atol(std::string(args[i + 1]).c_str());
      continued = args[i + 2];
      i += 2;
    } else if (args[i] == "--evade" && i + 1 < args.size()) {
      evade = std::atol(std::string(args[++i]).c_str());
    } else if (i + 1 < args.size()) {
      outer = {static_cast<float>(std::atoi(std::string(args[i]).c_str()) * kTwipsPerPixel),
               static_cast<float>(std::atoi(std::string(args[i + 1]).c_str()) * kTwipsPerPixel)};
      ++i;
    }
  }
  Port port(outer);
  auto runner = std::make_unique<platform::GameRunner>(*edition, port);
  runner->recordAlso(std::make_unique<script::FileSink>(std::string(args[1]), nullptr));
  runner->start();
  const TimerIntervals& ms = edition->intervalMs;
  int fired = 0;
  std::pair<float, float> target{};
  bool aimed = false;
  try {
    for (long t = 1; t < 30 * 60 * 1000; ++t) {
      for (const Timer timer : kTimers) {
        if (t % ms[timer] == 0) runner->tick(timer);
      }
      if (t == stopAfter) {
        // The program stops, as a closed window stops it, and the game is continued.
        const std::string saved = script::writeSavedGame(runner->game(), outer, runner->draws());
        runner->finish();
        runner = std::make_unique<platform::GameRunner>(*edition, port);
        runner->recordAlso(std::make_unique<script::FileSink>(continued, nullptr));
        runner->continueFrom(script::readSavedGame(*edition, saved));
        runner->start();
      }
      if (t < evade) {
        // Away from the rocks every 100 ms; every 2 s the pointer goes to a rock, and the shot
        // comes a moment later. Each only where the game goes on after it: a move starts a level
        // that waits for one, a shot splits a rock, and either may do it next to the ship.
        const auto safe = [&](void (*order)(Game&, std::pair<float, float>)) {
          return ahead(*runner, outer, t, [&](Game& game) { order(game, target); }).first >
                 kLookAheadMs;
        };
        if (t % 2000 == 1000) {
          const auto rock = rockCentre(runner->game(), 0);
          if (rock) target = *rock;
          aimed = rock.has_value() && safe(aim);
          if (aimed) runner->mouseMove(target.first, target.second);
        } else if (t % 2000 == 1050 && aimed) {
          if (safe(fire)) runner->mouseDown(edition->fireButton, target.first, target.second);
        } else if (t % 100 == 0) {
          if (const auto point = steer(*runner, outer, t, true)) {
            runner->mouseMove(point->first, point->second);
            runner->mouseDown(edition->flyButton, point->first, point->second);
          }
        }
        continue;
      }
      if (evade > 0) {
        // Then into the rocks, for a game over.
        if (t % 100 == 0) {
          if (const auto point = steer(*runner, outer, t, false)) {
            runner->mouseMove(point->first, point->second);
            runner->mouseDown(edition->flyButton, point->first, point->second);
          }
        }
        continue;
      }
      // The pointer goes to a rock; the press comes a moment later, as a hand's does.
      if (t % 300 == 0) {
        const auto rock = rockCentre(runner->game(), static_cast<std::size_t>(t / 300));
        aimed = rock.has_value();
        if (aimed) target = *rock;
        if (aimed) runner->mouseMove(target.first, target.second);
      }
      if (t % 300 != 100 || !aimed) continue;
      if (fired < shots) {
        runner->mouseDown(edition->fireButton, target.first, target.second);
        ++fired;
      } else {
        runner->mouseDown(edition->flyButton, target.first, target.second);
      }
    }
  } catch (const Ended&) {
    return 0;
  }
  std::cerr << "hall_play_game: the game never ended\n";
  return 1;
}
