// SPDX-License-Identifier: MIT
// Play without a mouse in the window: the pointer keys and the gamepads (SDL's game controller
// API) drive the shared VirtualPointer, which feeds the runner moves and presses as a mouse would.
#pragma once

#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/pointer.h"
#include "platform/runner.h"
#include "platform/tick_schedule.h"

namespace graviks::platform {

// The name a pointer key has in keyNames() (platform/pointer.h), or none.
std::optional<std::string_view> keyNameOf(SDL_Keycode key);

class PointerDevices {
 public:
  PointerDevices(GameRunner& runner, const PointerKeys& keys);
  ~PointerDevices();
  PointerDevices(const PointerDevices&) = delete;
  PointerDevices& operator=(const PointerDevices&) = delete;

  // A key going down or up: true when it is one of the pointer's, repeats included.
  bool key(const SDL_KeyboardEvent& e);
  // A gamepad's event: true when it was one (plugged in, pulled out, a button, a stick).
  bool controller(const SDL_Event& e);
  // The real mouse moved to game pixel (x, y): the mark hides, and the pointer goes on from there.
  void mouseMoved(int x, int y);
  // When the loop must wake for the pointer: a frame after its last step while it moves; while
  // it is still, only to read the gamepads now and then (none is plugged: to see one come).
  std::optional<Clock::time_point> wakeAt(Clock::duration frame) const;
  // Reads the gamepads when it is time: their events join the queue.
  void read(Clock::time_point now);
  // Moves the pointer for the time since its last step.
  void move(Clock::time_point now);

 private:
  PointerMotion motion() const;
  void act(PointerAction action, bool down);

  GameRunner& runner_;
  const PointerKeys& keys_;
  VirtualPointer pointer_;
  bool controllers_ = false;  // SDL's game controllers started
  std::map<SDL_JoystickID, std::unique_ptr<SDL_GameController, void (*)(SDL_GameController*)>>
      pads_;
  std::array<bool, 4> keysHeld_{};             // kUp, kDown, kLeft, kRight from keys
  std::array<bool, 4> dpadHeld_{};             // the same from a pad's arrows
  std::array<double, 4> sticks_{};             // left x, y, right x, y, -1 to 1
  std::array<bool, 2> triggers_{};             // left (fly), right (fire): pressed past half
  std::optional<Clock::time_point> lastStep_;  // while the pointer moves
  Clock::time_point nextRead_{};
};

}  // namespace graviks::platform
