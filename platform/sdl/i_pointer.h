// SPDX-License-Identifier: MIT
// Play without a mouse in the window: the pointer keys and the gamepads of SDL's game controller
// API, turned into the shared PointerControls, and when the loop must wake for them.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/pointer_controls.h"
#include "platform/tick_schedule.h"

namespace graviks::platform {

// The name a pointer key has in keyNames() (platform/pointer.h), or none.
std::optional<std::string_view> keyNameOf(SDL_Keycode key);

class PointerDevices {
 public:
  PointerDevices(GameRunner& runner, PointerKeys keys);
  ~PointerDevices();
  PointerDevices(const PointerDevices&) = delete;
  PointerDevices& operator=(const PointerDevices&) = delete;

  // A key going down or up: true when it is one of the pointer's, repeats included.
  bool key(const SDL_KeyboardEvent& e);
  // A gamepad's event (plugged in, pulled out, a button, an axis); others are left alone.
  void controller(const SDL_Event& e);
  // The real mouse moved to game pixel (x, y).
  void mouseMoved(int x, int y) { controls_.mouseMoved(x, y); }
  // When the loop must wake for the pointer: a frame from now while it moves (the keys' and
  // sticks' own pace, not the timers'); while it is still,
  // only to read the gamepads now and then (none is plugged: to see one come); never without
  // SDL's game controllers.
  std::optional<Clock::time_point> wakeAt(Clock::duration frame) const;
  // Reads the gamepads when it is time: their events join the queue.
  void read(Clock::time_point now);
  // Moves the pointer for the time since its last step.
  void step(Clock::time_point now);

 private:
  PointerControls controls_;
  bool controllers_ = false;  // SDL's game controllers started
  std::map<SDL_JoystickID, std::unique_ptr<SDL_GameController, void (*)(SDL_GameController*)>>
      pads_;
  Clock::time_point nextRead_{};
};

}  // namespace graviks::platform
