// SPDX-License-Identifier: MIT
// The game of the edition GRAVIKS_PAD_EDITION (sound or silent, without its wave player) with a
// gamepad plugged in as it runs: SDL's virtual joystick, attached two seconds after the start,
// plays a script of sticks and buttons once the game's window has the focus, then is pulled out
// while the game runs. Prints "pad: plugged in" and "pad: pulled out". With GRAVIKS_PAD_IDLE=1 the
// pad is plugged in before the game starts and stays still, for measuring what it costs the game.
#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <thread>

#include "editions/edition.h"
#include "platform/sdl/i_main.h"

namespace {

using Clock = std::chrono::steady_clock;

// One change of the pad: at `at` seconds from the first reading with the game's window focused
// (SDL passes no pad's events to a program out of focus), an axis or a button takes a value.
struct Change {
  double at;
  bool axis;
  int which;
  Sint16 value;
};

constexpr Sint16 kFull = 32767, kLow = -32768;
constexpr std::array kScript = {
    // The left stick right for a third of a second: the pointer moves across.
    Change{0.5, true, SDL_CONTROLLER_AXIS_LEFTX, kFull},
    Change{0.8, true, SDL_CONTROLLER_AXIS_LEFTX, 0},
    // The right stick up: the pointer stands above the ship.
    Change{1.0, true, SDL_CONTROLLER_AXIS_RIGHTY, kLow},
    Change{1.3, true, SDL_CONTROLLER_AXIS_RIGHTY, 0},
    // A fires, B flies, then the triggers: right fires, left flies.
    Change{1.5, false, SDL_CONTROLLER_BUTTON_A, 1},
    Change{1.6, false, SDL_CONTROLLER_BUTTON_A, 0},
    Change{1.8, false, SDL_CONTROLLER_BUTTON_B, 1},
    Change{1.9, false, SDL_CONTROLLER_BUTTON_B, 0},
    Change{2.1, true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kFull},
    Change{2.2, true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kLow},
    Change{2.4, true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kFull},
    Change{2.5, true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kLow},
    // Start pauses: A then fires nothing; Start again plays on.
    Change{2.7, false, SDL_CONTROLLER_BUTTON_START, 1},
    Change{2.8, false, SDL_CONTROLLER_BUTTON_START, 0},
    Change{3.0, false, SDL_CONTROLLER_BUTTON_A, 1},
    Change{3.1, false, SDL_CONTROLLER_BUTTON_A, 0},
    Change{3.3, false, SDL_CONTROLLER_BUTTON_START, 1},
    Change{3.4, false, SDL_CONTROLLER_BUTTON_START, 0},
};
constexpr double kPullOut = 4.0;
// The game has shown its window by then, as a rule; either way it must take the pad up.
constexpr auto kPlugIn = std::chrono::seconds(2);

struct Pad {
  std::atomic<SDL_Joystick*> joystick = nullptr;
  bool idle = false;
  std::atomic<bool> started{false};
  Clock::time_point start;
  std::size_t next = 0;
};
Pad pad;

// Called by SDL each time the game reads the pad, on the game's thread.
void SDLCALL update(void*) {
  const Clock::time_point now = Clock::now();
  if (pad.idle || pad.joystick == nullptr) return;
  if (!pad.started) {
    if (SDL_GetKeyboardFocus() == nullptr) return;
    pad.start = now;
    pad.started = true;
  }
  const double seconds = std::chrono::duration<double>(now - pad.start).count();
  for (; pad.next < kScript.size() && kScript[pad.next].at <= seconds; ++pad.next) {
    const Change& c = kScript[pad.next];
    if (c.axis) {
      SDL_JoystickSetVirtualAxis(pad.joystick, c.which, c.value);
    } else {
      SDL_JoystickSetVirtualButton(pad.joystick, c.which, static_cast<Uint8>(c.value));
    }
  }
}

// Attaches the virtual pad, its triggers at rest; false, with a message, when SDL cannot.
bool attach() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "Test pad";
  desc.Update = update;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
  if (joystick == nullptr) {
    std::fprintf(stderr, "pad-game: no virtual pad: %s\n", SDL_GetError());
    return false;
  }
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kLow);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kLow);
  pad.joystick = joystick;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = std::getenv("GRAVIKS_PAD_EDITION");
  const graviks::Edition* edition = graviks::findEdition(name != nullptr ? name : "");
  if (edition == nullptr) {
    std::fprintf(stderr, "pad-game: GRAVIKS_PAD_EDITION names no edition\n");
    return 2;
  }
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    std::fprintf(stderr, "pad-game: %s\n", SDL_GetError());
    return 2;
  }
  const char* idle = std::getenv("GRAVIKS_PAD_IDLE");
  pad.idle = idle != nullptr && std::string_view(idle) == "1";
  const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
  if (pad.idle) {
    if (!attach()) return 2;
    return graviks::platform::runProgram(*edition, args, nullptr);
  }
  // Plugged in while the game runs, and pulled out later: SDL's joystick calls lock against the
  // game's reading.
  std::thread plugs([] {
    std::this_thread::sleep_for(kPlugIn);
    if (!attach()) return;
    std::printf("pad: plugged in\n");
    std::fflush(stdout);
    while (!pad.started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_until(pad.start + std::chrono::duration<double>(kPullOut));
    SDL_JoystickClose(pad.joystick);
    SDL_JoystickDetachVirtual(0);
    std::printf("pad: pulled out\n");
    std::fflush(stdout);
  });
  plugs.detach();
  return graviks::platform::runProgram(*edition, args, nullptr);
}
