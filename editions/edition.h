// SPDX-License-Identifier: MIT
// The two editions of the game, built from the same sources. Everything that differs between
// them lives in this one table; each program picks its row when it is built.
#pragma once

#include <optional>
#include <string_view>

#include "game/state/mouse_button.h"
#include "game/state/timer.h"

namespace graviks {

struct Edition {
  std::string_view id;           // "sound" or "silent"
  std::string_view program;      // program file name, also the message boxes' title
  std::string_view version;      // "1.06" or "1.0"
  std::string_view fileVersion;  // "1.06" or "1.00"
  std::string_view productName;
  std::string_view description;
  std::string_view comment;  // empty when the edition has none
  std::string_view title;    // the window's title

  TimerIntervals intervalMs;

  MouseButton flyButton;   // tested first by Form_MouseDown
  MouseButton fireButton;  // tested second
  // Its press on a rock picture is the picture's click, which runs rock_Click; none in the silent
  // edition, which has no handler for the rock pictures.
  std::optional<MouseButton> rockClickButton;

  bool sounds;                  // fire.wav and hit.wav are played
  bool levelChangeBoxes;        // "Loading Next Level" / "Next Level Loaded"
  bool newRocksClearEachOther;  // new rocks are moved off the earlier new rocks
};

extern const Edition kSoundEdition;
extern const Edition kSilentEdition;

// The edition named "sound" or "silent", or nullptr.
const Edition* findEdition(std::string_view id);

}  // namespace graviks
