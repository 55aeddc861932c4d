// SPDX-License-Identifier: MIT
// hall_play_game: plays a whole game through the game runner with the game's own recorder, as the
// programs record one, aiming at the rocks and in the end flying into one, so that the hall's
// tests have real recordings that end at the rules' game over.
//
// Usage: hall_play_game EDITION RECORDING SHOTS [WIDTH HEIGHT] [--stop-after MS CONTINUED]
//   SHOTS: the shots fired (one at a rock every 300 ms) before the ship flies into a rock.
//   WIDTH HEIGHT: the window's outer size in pixels (the default size otherwise).
//   --stop-after: the program stops after MS of play, recording into RECORDING, and the game is
//   continued from where it stopped, recording into CONTINUED.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "game/state/form.h"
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
  long stopAfter = -1;
  std::string continued;
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--stop-after" && i + 2 < args.size()) {
      stopAfter = std::atol(std::string(args[i + 1]).c_str());
      continued = args[i + 2];
      i += 2;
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
