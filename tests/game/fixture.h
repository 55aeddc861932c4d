// SPDX-License-Identifier: MIT
// The game run in-process against a fake host: the outside world recorded for the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"
#include "game/state/game.h"
#include "game/state/random.h"
#include "tests/lib/quiet_host.h"

namespace graviks::test {

// Records what the game asks of the outside world; endProgram throws ProgramEnded.
class FakeHost final : public Host {
 public:
  float random() override;
  OuterSize outerSize() override { return outer; }
  void playSound(std::string_view file) override;
  void messageBox(std::string_view prompt) override;
  [[noreturn]] void endProgram() override;

  OuterSize outer = kDefaultOuterSize;
  // Values random() hands out first, in order; after them the game's own generator goes on.
  std::deque<float> scriptedDraws;
  // Every value random() has returned, in order.
  std::vector<float> draws;
  std::vector<std::string> sounds;
  std::vector<std::string> boxes;
  bool ended = false;
  // Called during playSound and messageBox, after recording, to look at the game at that moment.
  std::function<void()> onSound;
  std::function<void()> onBox;

 private:
  RandomSource source_;
};

// A game of one edition, loaded and ready for its first event.
struct LoadedGame {
  explicit LoadedGame(const Edition& edition = kSoundEdition);

  FakeHost host;
  Game game;
};

class GameTest : public ::testing::Test, protected LoadedGame {
 protected:
  explicit GameTest(const Edition& edition = kSoundEdition) : LoadedGame(edition) {}

  Form1& form() { return game.form; }
  WindowVariables& vars() { return game.vars; }
  Picture& rock(std::size_t i) { return game.form.rock[i]; }

  // The rock array gets exactly n elements (new ones as the array creates them, hidden) and the
  // rocks caption says n.
  void setRockCount(std::size_t n);
  void hideRocks();
  // Rock i at the rectangle, visible.
  void putRock(std::size_t i, float left, float top, float width, float height);
  // Drift slot k holds (a, b).
  void setSlot(int k, double a, double b);
  // One shot tick with shot 0 parked (zero step) just inside the top-left corner of rock i.
  void shootRock(std::size_t i);
  // Shoots the lowest visible rock until no rock is visible or a level change has begun.
  // Returns the number of shot ticks.
  int shootEveryPiece();
};

class SilentGameTest : public GameTest {
 protected:
  SilentGameTest() : GameTest(kSilentEdition) {}
};

// The first n numbers of the game's fixed random sequence, built straight from its definition:
// std::mt19937 with its default seed, each output u giving (u >> 8) x 2^-24.
std::vector<float> referenceDraws(std::size_t n);

// The box has exactly this rectangle.
::testing::AssertionResult hasBox(const Box& b, float left, float top, float width, float height);

// Names the cases of a parameterised test after their `name` member.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

// Every value of the window and of the game state, one per line, for comparing whole states,
// the ticks' loop counters included.
std::string stateText(const Game& game);

}  // namespace graviks::test
