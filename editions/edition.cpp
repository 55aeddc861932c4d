// SPDX-License-Identifier: MIT
#include "editions/edition.h"

namespace graviks {

// Flies with the right button and fires with the left, which also clicks rock pictures; its shot
// and motion timers tick every 15 and 10 ms, against the silent edition's 25.
const Edition kSoundEdition{
    .id = "sound",
    .program = "Graviks-Sound",
    .version = "1.06",
    .fileVersion = "1.06",
    .productName = "Graviks Version 1.06",
    .description = "It's Graviks",
    .comment = "Keep fire.wav and hit.wav in the program's folder.",
    .title = "Zorvex vs. Graviks by Tavin Brevolt aka Quarn (version 1.06)",
    .intervalMs = {.MoveRocks = 100, .tmrFire = 15, .Timer1 = 10},
    .flyButton = MouseButton::kRight,
    .fireButton = MouseButton::kLeft,
    .rockClickButton = MouseButton::kLeft,
    .sounds = true,
    .levelChangeBoxes = false,
    .newRocksClearEachOther = true,
};

// Swaps the two buttons, has no rock click and shows a message box before and after each level
// change.
const Edition kSilentEdition{
    .id = "silent",
    .program = "Graviks",
    .version = "1.0",
    .fileVersion = "1.00",
    .productName = "Graviks Version 1.0",
    .description = "It's Graviks",
    .comment = "",
    .title = "Form1",
    .intervalMs = {.MoveRocks = 100, .tmrFire = 25, .Timer1 = 25},
    .flyButton = MouseButton::kLeft,
    .fireButton = MouseButton::kRight,
    .rockClickButton = std::nullopt,
    .sounds = false,
    .levelChangeBoxes = true,
    .newRocksClearEachOther = false,
};

// The id is compared exactly with the two editions' ids; any other string gives nullptr, which
// callers must check.
const Edition* findEdition(std::string_view id) {
  if (id == kSoundEdition.id) return &kSoundEdition;
  if (id == kSilentEdition.id) return &kSilentEdition;
  return nullptr;
}

}  // namespace graviks
