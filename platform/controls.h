// SPDX-License-Identifier: MIT
// The player's controls beside the rules' mouse: the keys every platform gives, in one table, and
// the lines that tell a player the controls of an edition (the F1 notice, --help, the page).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"

namespace graviks::platform {

// What a key of the player's does.
enum class Key {
  kPause,       // pauses, or plays on
  kNewGame,     // a new game, at once
  kControls,    // shows or hides the controls
  kFullScreen,  // full screen, or back to the window
  kLeaveFullScreen,
  kSoundOnOff,  // the sound edition's
  kVolumeDown,
  kVolumeUp,
};

struct KeyUse {
  Key key;
  std::string_view keys;  // as the player presses them
  std::string_view does;
  bool soundOnly;  // only in the sound edition
};

// The keys, in the order they are told.
std::span<const KeyUse> keyUses();

// The edition's controls, a line each: the mouse first, then the pointer keys and the gamepad
// (pointerLines), then the keys.
std::vector<std::string> controlsLines(const Edition& edition);

// The controls without a mouse, a line each: the pointer keys, then the gamepad.
std::vector<std::string> pointerLines();

// The lines of the notice over a paused game: one that waits for the player's first press or key,
// or one the player paused. On a touch screen (a phone's, a tablet's) they name what it has: a
// touch, and the page's buttons and words under the field.
std::vector<std::string> pausedLines(bool waitingForPlayer, bool touch = false);

// The lines of the notice over a game paused by F2 while in play, which asks before the game is
// given up for a new one.
std::vector<std::string> newGameLines(bool touch = false);

// The word over the field for the sound's setting just changed by M (`soundKey`) or by - or +:
// what the player hears from now on, never "on" at volume 0.
std::string soundWords(bool soundOn, int volume, bool soundKey);
// The word over the field as full screen starts or ends.
std::string fullScreenWords(bool on);

}  // namespace graviks::platform
