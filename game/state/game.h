// SPDX-License-Identifier: MIT
// The game: its window and controls, the window-level variables, and the edition it plays.
#pragma once

#include <array>
#include <cstdint>

#include "editions/edition.h"
#include "game/state/form.h"
#include "game/state/host.h"

namespace graviks {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;
inline constexpr int kDriftSlots = 16;

// The rules' window-level variables: declared once for the whole window, they keep their values
// from one handler to the next. Unset values read as 0.
struct WindowVariables {
  std::int16_t levelPending = kFalse;
  std::int16_t nextShot = 0;
  std::array<float, kShots> shotStepX{};
  std::array<float, kShots> shotStepY{};
  double flightTargetX = 0, flightTargetY = 0;
  double flightStepX = 0, flightStepY = 0;
  std::array<double, kDriftSlots> driftTableA{};
  std::array<double, kDriftSlots> driftTableB{};
  std::int16_t driftIndex = 0;
  // Loop counters of the ticks; indices from counters are wider than 16 bits (see counterIndex).
  std::int64_t rockIndex = 0, otherRockIndex = 0, shotIndex = 0, rockLoopIndex = 0;
};

struct Game {
  Game(const Edition& e, Host& h) : edition(e), host(h) {}

  const Edition& edition;
  Host& host;
  Form1 form;            // the controls with their start-up values
  WindowVariables vars;  // the rules' window-level variables
};

// The window's load handler: the start values of the game state. Runs once, before the window is
// shown and before any tick or mouse event.
void Form_Load(Game& game);

}  // namespace graviks
