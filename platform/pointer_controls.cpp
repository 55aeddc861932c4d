// SPDX-License-Identifier: MIT
#include "platform/pointer_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/scale.h"

namespace graviks::platform {
namespace {

constexpr std::size_t kLeftX = 0, kLeftY = 1, kRightX = 2, kRightY = 3;

}  // namespace

bool PointerControls::key(std::string_view name, bool down, bool repeat) {
  const std::optional<PointerAction> action = keys_.actionOf(name);
  if (!action) return false;
  if (!repeat) act(*action, down);
  return true;
}

void PointerControls::act(PointerAction action, bool down) {
  if (const std::optional<MouseButton> button = buttonOf(action, runner_.game().edition)) {
    if (!down) return;
    // A press where the pointer stands, routed as the window routes a click there: a press on a
    // rock is a click on the rock.
    showMark();
    runner_.mouseDown(*button, twipsAt(pointer_.x(), 1), twipsAt(pointer_.y(), 1));
    return;
  }
  direction(static_cast<std::size_t>(action), keysHeld_, down);
}

void PointerControls::direction(std::size_t index, std::array<bool, 4>& held, bool down) {
  held[index] = down;
  if (!down) return;
  showMark();
  // As any key, it starts a game that waits for the player.
  runner_.otherKey();
}

void PointerControls::padButton(PadButton button, bool down) {
  switch (button) {
    case PadButton::kA:
      act(PointerAction::kFire, down);
      break;
    case PadButton::kB:
      act(PointerAction::kFly, down);
      break;
    case PadButton::kStart:
      // Pauses, plays on, and starts a game that waits for the player.
      if (down) runner_.key(Key::kPause);
      break;
    case PadButton::kBack:
      if (down) runner_.key(Key::kNewGame);
      break;
    case PadButton::kUp:
    case PadButton::kDown:
    case PadButton::kLeft:
    case PadButton::kRight:
      direction(static_cast<std::size_t>(button) - static_cast<std::size_t>(PadButton::kUp),
                padHeld_, down);
      break;
  }
}

void PointerControls::padAxis(PadAxis axis, double value) {
  if (!std::isfinite(value)) value = 0;
  if (axis == PadAxis::kLeftTrigger || axis == PadAxis::kRightTrigger) {
    const bool fire = axis == PadAxis::kRightTrigger;
    bool& pressed = triggers_[fire ? 1 : 0];
    const bool now = value > kTriggerPress;
    if (now && !pressed) act(fire ? PointerAction::kFire : PointerAction::kFly, true);
    pressed = now;
    return;
  }
  sticks_[static_cast<std::size_t>(axis)] = std::clamp(value, -1.0, 1.0);
}

void PointerControls::padGone() {
  padHeld_ = {};
  sticks_ = {};
  triggers_ = {};
}

void PointerControls::mouseMoved(int x, int y) {
  pointer_.placeAt(x, y);
  runner_.pointerMark(std::nullopt);
}

PointerMotion PointerControls::motion() const {
  PointerMotion motion;
  for (std::size_t i = 0; i < motion.held.size(); ++i) motion.held[i] = keysHeld_[i] || padHeld_[i];
  motion.stickX = sticks_[kLeftX];
  motion.stickY = sticks_[kLeftY];
  return motion;
}

bool PointerControls::moving() const {
  return motion().moving() || std::hypot(sticks_[kRightX], sticks_[kRightY]) >= kAimTilt;
}

void PointerControls::step(double now) {
  // Paused or under a box the runner drops moves: the pointer waits too, and starts slowly after.
  if (!moving() || runner_.paused() || runner_.boxOpen()) {
    lastStep_.reset();
    pointer_.stop();
    return;
  }
  const double seconds = lastStep_ ? now - *lastStep_ : 0.0;
  lastStep_ = now;
  const std::pair<int, int> was{pointer_.x(), pointer_.y()};
  pointer_.advance(motion(), seconds);
  pointer_.aim(sticks_[kRightX], sticks_[kRightY], runner_.game().form);
  showMark();
  if (std::pair(pointer_.x(), pointer_.y()) != was) {
    runner_.mouseMove(twipsAt(pointer_.x(), 1), twipsAt(pointer_.y(), 1));
  }
}

void PointerControls::showMark() {
  runner_.pointerMark(std::pair{pointer_.x(), pointer_.y()});
}

}  // namespace graviks::platform
