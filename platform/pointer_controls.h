// SPDX-License-Identifier: MIT
// The pointer keys and a gamepad's buttons and sticks, as every platform gives them, acting on the
// game in play: the pointer moves through the runner's mouseMove and presses through its
// mouseDown, as the mouse would; Start and Back are the pause and new game keys. The platform
// turns its own events into these and steps the pointer at its own frames. No toolkit.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/pointer.h"
#include "platform/runner.h"

namespace graviks::platform {

// A gamepad's buttons and axes by their place on a standard pad.
enum class PadButton { kA, kB, kStart, kBack, kUp, kDown, kLeft, kRight };
enum class PadAxis { kLeftX, kLeftY, kRightX, kRightY, kLeftTrigger, kRightTrigger };
// A trigger pressed past this (0 to 1) is a press of its button.
inline constexpr double kTriggerPress = 0.5;

class PointerControls {
 public:
  explicit PointerControls(GameRunner& runner) : runner_(runner) {}

  // The player's keys (the defaults until set).
  void useKeys(PointerKeys keys) { keys_ = std::move(keys); }
  // A key, by its name in keyNames(), going down or up; a repeat acts on nothing. True when it is
  // one of the pointer's.
  bool key(std::string_view name, bool down, bool repeat);
  // A gamepad's button, and an axis: sticks -1 to 1 (right and down positive), triggers 0 to 1.
  void padButton(PadButton button, bool down);
  void padAxis(PadAxis axis, double value);
  // The gamepad went: what it held is let go.
  void padGone();
  // The keys went elsewhere (the page lost the focus), and will not be told let go.
  void keysGone() { keysHeld_ = {}; }
  // The real mouse moved to game pixel (x, y): the mark hides, and the pointer goes on from there.
  void mouseMoved(int x, int y);
  // A frame at `now` seconds (any steady clock): the pointer moves for the time since the last
  // step while something moves it (or aims it) and the game takes moves.
  void step(double now);
  // Whether the last step moved the pointer: the next frame must step it again.
  bool stepping() const { return lastStep_.has_value(); }

 private:
  PointerMotion motion() const;
  bool moving() const;
  void act(PointerAction action, bool down);
  void direction(std::size_t index, std::array<bool, 4>& held, bool down);
  void showMark();

  GameRunner& runner_;
  PointerKeys keys_;
  VirtualPointer pointer_;
  std::array<bool, 4> keysHeld_{};  // up, down, left, right from keys
  std::array<bool, 4> padHeld_{};   // the same from a pad's arrows
  std::array<double, 4> sticks_{};  // left x, y, right x, y
  std::array<bool, 2> triggers_{};  // left (fly), right (fire): pressed
  std::optional<double> lastStep_;  // while the pointer moves
};

}  // namespace graviks::platform
