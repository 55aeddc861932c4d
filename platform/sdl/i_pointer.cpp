// SPDX-License-Identifier: MIT
#include "platform/sdl/i_pointer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace graviks::platform {
namespace {

// SDL reads a gamepad only when asked, and its devices give the loop no descriptor to wait on:
// a still pad is read this often, a wake-up that costs a few microseconds. In play the ticks
// wake the loop more often anyway. With none plugged, SDL looks for a new one this often.
constexpr auto kPadRead = std::chrono::milliseconds(25);
constexpr auto kPadLook = std::chrono::seconds(1);
}  // namespace

std::optional<std::string_view> keyNameOf(SDL_Keycode key) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::string_view kDigits = "0123456789";
  if (key >= SDLK_a && key <= SDLK_z)
    return kLetters.substr(static_cast<std::size_t>(key - SDLK_a), 1);
  if (key >= SDLK_0 && key <= SDLK_9)
    return kDigits.substr(static_cast<std::size_t>(key - SDLK_0), 1);
  switch (key) {
    case SDLK_UP:
      return "Up";
    case SDLK_DOWN:
      return "Down";
    case SDLK_LEFT:
      return "Left";
    case SDLK_RIGHT:
      return "Right";
    case SDLK_SPACE:
      return "Space";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Enter";
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return "Shift";
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return "Ctrl";
    case SDLK_LALT:
    case SDLK_RALT:
      return "Alt";
    case SDLK_TAB:
      return "Tab";
    case SDLK_BACKSPACE:
      return "Backspace";
    case SDLK_INSERT:
      return "Insert";
    case SDLK_DELETE:
      return "Delete";
    case SDLK_HOME:
      return "Home";
    case SDLK_END:
      return "End";
    case SDLK_PAGEUP:
      return "PageUp";
    case SDLK_PAGEDOWN:
      return "PageDown";
    default:
      return std::nullopt;
  }
}

PointerDevices::PointerDevices(GameRunner& runner, PointerKeys keys) : controls_(runner) {
  controls_.useKeys(std::move(keys));
  // Without gamepads (no input devices to read, say) the keys still drive the pointer. SDL tells
  // of the pads already plugged in with the events of new ones.
  controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

PointerDevices::~PointerDevices() {
  pads_.clear();
  if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool PointerDevices::key(const SDL_KeyboardEvent& e) {
  const std::optional<std::string_view> name = keyNameOf(e.keysym.sym);
  return name && controls_.key(*name, e.type == SDL_KEYDOWN, e.repeat != 0);
}

void PointerDevices::controller(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        pads_.try_emplace(id, pad, SDL_GameControllerClose);
        // Read at the pace of a plugged pad from now on, not a second later.
        nextRead_ = {};
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // What the pad held goes with it: a stick or a trigger held as it went no longer acts.
      pads_.erase(e.cdevice.which);
      controls_.padGone();
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
          controls_.padButton(PadButton::kA, down);
          break;
        case SDL_CONTROLLER_BUTTON_B:
          controls_.padButton(PadButton::kB, down);
          break;
        case SDL_CONTROLLER_BUTTON_START:
          controls_.padButton(PadButton::kStart, down);
          break;
        case SDL_CONTROLLER_BUTTON_BACK:
          controls_.padButton(PadButton::kBack, down);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          controls_.padButton(PadButton::kUp, down);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          controls_.padButton(PadButton::kDown, down);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          controls_.padButton(PadButton::kLeft, down);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          controls_.padButton(PadButton::kRight, down);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      constexpr std::array kAxes = {PadAxis::kLeftX,       PadAxis::kLeftY,
                                    PadAxis::kRightX,      PadAxis::kRightY,
                                    PadAxis::kLeftTrigger, PadAxis::kRightTrigger};
      if (e.caxis.axis < kAxes.size()) {
        controls_.padAxis(kAxes[e.caxis.axis], std::clamp(e.caxis.value / 32767.0, -1.0, 1.0));
      }
      break;
    }
    default:
      break;
  }
}

std::optional<Clock::time_point> PointerDevices::wakeAt(Clock::duration frame) const {
  if (controls_.stepping()) return Clock::now() + frame;
  if (controllers_) return nextRead_;
  return std::nullopt;
}

void PointerDevices::read(Clock::time_point now) {
  if (!controllers_ || now < nextRead_) return;
  SDL_GameControllerUpdate();
  nextRead_ = now + (pads_.empty() ? Clock::duration(kPadLook) : Clock::duration(kPadRead));
}

void PointerDevices::step(Clock::time_point now) {
  controls_.step(std::chrono::duration<double>(now.time_since_epoch()).count());
}

}  // namespace graviks::platform
