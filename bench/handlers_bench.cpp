// SPDX-License-Identifier: MIT
// Time per tick of the game's handlers on rock fields of growing size, with no window.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/rock_field.h"
#include "game/aim/aim_line.h"
#include "game/flight/flight.h"
#include "game/orders/routing.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"
#include "game/state/counters.h"
#include "script/saved_game.h"
#include "tests/lib/quiet_host.h"

namespace graviks {
namespace {

using bench::strewRocks;
using test::QuietHost;

// A field of `visible` rocks as thick on the ground as level 1's four, in a window grown to hold
// them, with as many hidden elements beside them as play leaves. The ship stands in a clear
// corner; eight shots fly across the field.
struct Field {
  explicit Field(std::int64_t visible) : game(kSoundEdition, host) {
    Form_Load(game);
    const double scale = std::sqrt(static_cast<double>(visible) / 4);
    host.outer = {static_cast<float>(kDefaultOuterSize.width * scale),
                  static_cast<float>(kDefaultOuterSize.height * scale)};
    Form1& f = game.form;
    strewRocks(f, visible, {3000, host.outer.width - 2400, 3000, host.outer.height - 3400}, 1);
    f.Shape1.left = 100;
    f.Shape1.top = 100;
    for (std::size_t s = 0; s < kShots; ++s) {
      f.bullet[s].left = 3000;
      const double row = static_cast<double>(s) / kShots;
      f.bullet[s].top = static_cast<float>(3000 + row * (host.outer.height - 6000));
      game.vars.shotStepX[s] = 150;
      game.vars.shotStepY[s] = static_cast<float>(s) * 10 - 35;
    }
    start = f;
    startVars = game.vars;
  }

  // Puts the field back as it was built, so that long runs keep measuring the same field.
  void restore() {
    game.form = start;
    game.vars = startVars;
  }

  QuietHost host;
  Game game;
  Form1 start;
  WindowVariables startVars;
};

template <void (*Tick)(Game&)>
void tickBench(benchmark::State& state) {
  Field field(state.range(0));
  std::int64_t ticks = 0;
  for (auto _ : state) {
    Tick(field.game);
    if (++ticks % 64 == 0) {
      state.PauseTiming();
      field.restore();
      state.ResumeTiming();
    }
  }
  state.SetComplexityN(state.range(0));
}

// The shot tick's hardest case: shot 0 sits inside rock 0 at every tick, so each tick splits the
// first rock of the array before the other seven shots make their passes.
void hitBench(benchmark::State& state) {
  Field field(state.range(0));
  Form1& start = field.start;
  start.bullet[0].left = start.rock[0].left + 100;
  start.bullet[0].top = start.rock[0].top + 100;
  field.restore();
  for (auto _ : state) {
    tmrFire_Timer(field.game);
    state.PauseTiming();
    field.restore();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void mouseMove(Game& game) {
  static float x = 5000;
  x = x > 9000 ? 5000 : x + 15;
  routeMouseMove(game, x, 4000);
}

// The text of a kept game, which the loop makes every few seconds in play (the writing is a
// thread's of its own).
void keptGameText(benchmark::State& state) {
  Field field(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(script::writeSavedGame(field.game, kDefaultOuterSize, 16));
  }
  state.SetComplexityN(state.range(0));
}

// `n` pieces of a quarter rock all on one spot, the ship clear of them: every pair overlaps, and
// the drift tick turns a slot for each pair (the rule), so its time grows with the square of n. A
// kept game holds at most 4 (L + 3) pieces in sight at level L (script/saved_game.h).
void pileBench(benchmark::State& state) {
  QuietHost host;
  Game game(kSoundEdition, host);
  Form_Load(game);
  Form1& f = game.form;
  Picture piece = newRockElement();
  piece.left = 6000;
  piece.top = 3000;
  piece.width = 588.75f;
  piece.height = 566.25f;
  piece.visible = true;
  f.rock.assign(static_cast<std::size_t>(state.range(0)), piece);
  f.rocks.caption = text(static_cast<double>(f.rock.size()));
  f.Shape1.left = 100;
  f.Shape1.top = 100;
  const Form1 start = f;
  const WindowVariables startVars = game.vars;
  for (auto _ : state) {
    MoveRocks_Timer(game);
    state.PauseTiming();
    game.form = start;
    game.vars = startVars;
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

// The field of level 4094 in a window of the usual size, as the long-play test plays it: its
// 4097 rocks strewn over the field overlap hundreds of others each.
void crowdBench(benchmark::State& state) {
  QuietHost host;
  Game game(kSoundEdition, host);
  Form_Load(game);
  Form1& f = game.form;
  strewRocks(f, state.range(0),
             {0, kDefaultOuterSize.width - 2355, 0, kDefaultOuterSize.height - 1000 - 2265}, 0);
  f.Shape1.left = -2000;
  const Form1 start = f;
  const WindowVariables startVars = game.vars;
  for (auto _ : state) {
    MoveRocks_Timer(game);
    state.PauseTiming();
    game.form = start;
    game.vars = startVars;
    state.ResumeTiming();
  }
}

#define GRAVIKS_FIELDS RangeMultiplier(8)->Range(4, 4096)->Complexity()

BENCHMARK(tickBench<MoveRocks_Timer>)->Name("MoveRocks_Timer")->GRAVIKS_FIELDS;
BENCHMARK(tickBench<moveRocksComparingAllPairs>)->Name("MoveRocks_AllPairs")->GRAVIKS_FIELDS;
BENCHMARK(pileBench)
    ->Name("MoveRocks_Pile")
    ->RangeMultiplier(8)
    ->Range(64, 4096)
    ->Arg(16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(crowdBench)->Name("MoveRocks_Crowd")->Arg(4097)->Unit(benchmark::kMillisecond);
BENCHMARK(tickBench<tmrFire_Timer>)->Name("tmrFire_Timer")->GRAVIKS_FIELDS;
BENCHMARK(hitBench)->Name("tmrFire_Timer_HitFirstRock")->GRAVIKS_FIELDS;
BENCHMARK(tickBench<Timer1_Timer>)->Name("Timer1_Timer")->GRAVIKS_FIELDS;
BENCHMARK(tickBench<mouseMove>)->Name("Form_MouseMove")->GRAVIKS_FIELDS;
BENCHMARK(keptGameText)->Name("KeptGameText")->GRAVIKS_FIELDS;

}  // namespace
}  // namespace graviks

BENCHMARK_MAIN();
