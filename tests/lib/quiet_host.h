// SPDX-License-Identifier: MIT
// A host that hears, shows and keeps nothing: the game's own random source and a window of the
// default outer size. Benchmarks, long play and drawing tests run the game against it.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/state/host.h"
#include "game/state/random.h"

namespace graviks::test {

// Thrown when the game ends the program: the handler that ended it never returns.
struct ProgramEnded {};

class QuietHost final : public Host {
 public:
  float random() override { return source_.next(); }
  OuterSize outerSize() override { return outer; }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void endProgram() override { throw ProgramEnded{}; }
  // How many random numbers the game has drawn.
  std::uint64_t draws() const { return source_.draws(); }

  OuterSize outer = kDefaultOuterSize;

 private:
  RandomSource source_;
};

}  // namespace graviks::test
