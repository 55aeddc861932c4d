// SPDX-License-Identifier: MIT
// A platform that shows and hears nothing, of the default outer size, and notes what the runner
// asks of its timers and its sound: the tests of a player's game as a host starts it use it.
#pragma once

#include <string_view>
#include <vector>

#include "platform/runner.h"

namespace graviks::test {

class QuietPort final : public platform::Port {
 public:
  OuterSize outerSize() override { return kDefaultOuterSize; }
  void show(const platform::Frame&, const platform::Frame&) override {}
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void end() override { throw 0; }
  void runTimers(bool run) override { timers.push_back(run); }
  void soundLevel(double gain) override { gains.push_back(gain); }

  std::vector<bool> timers;
  std::vector<double> gains;
};

}  // namespace graviks::test
