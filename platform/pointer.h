// SPDX-License-Identifier: MIT
// Play without a mouse: a pointer of the platform's that the keyboard and a gamepad move over the
// field, and the keys that drive it. It produces what a mouse does (a move, a press of the
// edition's fire or fly button where it stands), so the rules and the recordings see a mouse.
// The platform feeds it held keys and stick values at its own frames' pace. No toolkit.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"
#include "game/state/form.h"
#include "game/state/mouse_button.h"

namespace graviks::platform {

// What a key of the pointer's does.
enum class PointerAction { kUp, kDown, kLeft, kRight, kFire, kFly };
inline constexpr std::size_t kPointerActions = 6;

// The keyboard's motion: slow at first, for aiming, then faster while a key is held.
inline constexpr double kKeyStartSpeed = 150;    // game pixels a second as a key goes down
inline constexpr double kKeyAcceleration = 900;  // game pixels a second, each second held
inline constexpr double kKeyTopSpeed = 900;      // reached after 5/6 of a second
// The left stick: nothing inside the dead zone (a fraction of full tilt), then a speed that grows
// with the square of the tilt beyond it, up to the top speed at full tilt.
inline constexpr double kStickDeadZone = 0.2;
inline constexpr double kStickTopSpeed = 1000;  // game pixels a second
// The right stick puts the pointer this far from the ship's centre, in the stick's direction,
// once it leans past this tilt.
inline constexpr double kAimDistance = 200;  // game pixels
inline constexpr double kAimTilt = 0.5;
// Longer steps than this (a stalled frame, a machine waking) move no further than this.
inline constexpr double kLongestStep = 0.1;  // seconds

// The button a pointer action presses in the edition: the same action whatever the edition.
std::optional<MouseButton> buttonOf(PointerAction action, const Edition& edition);

// What moves the pointer now: the directions held (keys or a pad's arrows), and the left stick's
// tilt, each axis -1 to 1 (right and down positive).
struct PointerMotion {
  std::array<bool, 4> held{};  // kUp, kDown, kLeft, kRight
  double stickX = 0, stickY = 0;
  bool moving() const;
};

// The pointer, in game pixels of the client area (as the unscaled window has them), always
// inside it.
class VirtualPointer {
 public:
  VirtualPointer();
  // Where the pointer stands, in whole game pixels.
  int x() const;
  int y() const;
  // The real mouse went there: the pointer goes on from where the mouse left it.
  void placeAt(double x, double y);
  // Moves the pointer for `seconds` of the motion; true when its whole pixel changed. A motion
  // that stops (no key held, the stick at rest) starts slowly again next time.
  bool advance(const PointerMotion& motion, double seconds);
  // Nothing moves it any more: the next motion starts slowly.
  void stop() { held_ = 0; }
  // The right stick, leaning (x, y): true when it leans far enough to place the pointer, which
  // then stands kAimDistance from the ship's centre in its direction.
  bool aim(double stickX, double stickY, const Form1& form);

 private:
  void clampToField();
  double x_, y_;
  double held_ = 0;  // how long the keys have moved the pointer without a stop
};

// The keys of the pointer's actions, by the names in keyNames(). A player may set others in the
// settings file, one line an action: "key ACTION NAME..." (ACTION one of up, down, left, right,
// fire, fly).
class PointerKeys {
 public:
  // Arrows and W A S D move, Space fires, Enter and Shift fly.
  PointerKeys();
  // The defaults with the settings' key lines in force; a bad line leaves its action's default
  // and adds a message saying why to `messages`.
  static PointerKeys fromLines(const std::vector<std::string>& lines,
                               std::vector<std::string>& messages);
  // The action of the key with that name, if any.
  std::optional<PointerAction> actionOf(std::string_view keyName) const;
  // The keys of an action, as the player reads them ("Space", "Enter or Shift").
  std::string told(PointerAction action) const;

 private:
  std::array<std::vector<std::string>, kPointerActions> keys_;
};

// The names of the keys a pointer action can take: letters, digits, arrows and the keys beside
// them. The game's own keys (P, M, the function keys, Escape, minus and plus) are not among them.
const std::vector<std::string_view>& keyNames();

}  // namespace graviks::platform
