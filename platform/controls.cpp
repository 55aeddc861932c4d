// SPDX-License-Identifier: MIT
#include "platform/controls.h"

#include <array>
#include <utility>

#include "platform/settings.h"

namespace graviks::platform {
namespace {

// controlsLines tells the keys in this order. Entries whose last field is true are dropped for an
// edition without sounds.
constexpr std::array kKeyUses = {
    KeyUse{Key::kPause, "P or Pause", "pause, and play on", false},
    KeyUse{Key::kNewGame, "F2", "a new game (in play, asks first)", false},
    KeyUse{Key::kControls, "F1", "show or hide these controls", false},
    KeyUse{Key::kFullScreen, "F11", "full screen, and back", false},
    KeyUse{Key::kLeaveFullScreen, "Escape", "leave full screen", false},
    KeyUse{Key::kSoundOnOff, "M", "sound off, and on", true},
    KeyUse{Key::kVolumeDown, "- (minus)", "sound down", true},
    KeyUse{Key::kVolumeUp, "+ (plus)", "sound up", true},
};

std::string_view buttonName(MouseButton button) {
  // Any button other than kLeft is named "Right".
  return button == MouseButton::kLeft ? "Left" : "Right";
}

}  // namespace

// The span views a static table, so it stays valid for the life of the program.
std::span<const KeyUse> keyUses() {
  return kKeyUses;
}

std::vector<std::string> controlsLines(const Edition& edition) {
  // The rock-click line depends on whether edition.rockClickButton holds a value. With the five
  // pointer lines and the keys, an edition without sounds gets 14 lines, and one with sounds gets
  // 17.
  std::vector<std::string> lines = {
      "Mouse: the aim line follows it, and stays over a rock",
      std::string(buttonName(edition.flyButton)) + " button: fly the ship to the pointer",
      std::string(buttonName(edition.fireButton)) + " button: fire along the aim line",
      edition.rockClickButton ? std::string(buttonName(*edition.rockClickButton)) +
                                    " click on a rock: fire; other presses there do nothing"
                              : std::string("A press on a rock does nothing"),
  };
  for (std::string& line : pointerLines()) lines.push_back(std::move(line));
  for (const KeyUse& use : kKeyUses) {
    if (use.soundOnly && !edition.sounds) continue;
    lines.push_back(std::string(use.keys) + ": " + std::string(use.does));
  }
  return lines;
}

std::vector<std::string> pointerLines() {
  // Each edition presses its own button for fire and for fly: the same action in both.
  return {
      "Arrows or W A S D: move the pointer, faster while held",
      "Space: fire; Enter or Shift: fly",
      "Gamepad: left stick moves the pointer, right stick aims",
      "A or right trigger: fire; B or left trigger: fly",
      "Start: pause, play on or start; Back: a new game",
  };
}

std::vector<std::string> pausedLines(bool waitingForPlayer, bool touch) {
  // The touch wording is checked first, so touch wins over the mouse-and-keys wording whether or
  // not the game waits for the player.
  if (touch) {
    if (waitingForPlayer)
      return {"Paused", "Touch the field to start", "How to play: under the field"};
    return {"Paused", "The Play on button: play on"};
  }
  if (waitingForPlayer) {
    return {"Paused", "Click in the field or press a key to start", "F1: the controls"};
  }
  return {"Paused", "P or Pause: play on"};
}

std::vector<std::string> newGameLines(bool touch) {
  if (touch) {
    return {"Paused: give this game up for a new one?", "The New game button again: a new game",
            "The Play on button: play on"};
  }
  return {"Paused: give this game up for a new one?", "F2 again or Enter: a new game",
          "Escape: play on"};
}

// At volume 3 of kVolumeSteps, M gives "Sound on" and - or + gives "Volume 3 of N". At volume 0,
// both give "Volume 0 of N: no sound". Sound off gives "Sound off" whatever the volume.
std::string soundWords(bool soundOn, int volume, bool soundKey) {
  if (!soundOn) return "Sound off";
  const std::string level =
      "Volume " + std::to_string(volume) + " of " + std::to_string(kVolumeSteps);
  // On at volume 0 is silence, and says so.
  if (volume == 0) return level + ": no sound";
  return soundKey ? "Sound on" : level;
}

std::string fullScreenWords(bool on) {
  return on ? "Full screen" : "Window";
}

}  // namespace graviks::platform
