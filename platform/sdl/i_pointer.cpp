// SPDX-License-Identifier: MIT
#include "platform/sdl/i_pointer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/scale.h"

namespace graviks::platform {
namespace {

// SDL reads a gamepad only when asked, and its devices give the loop no descriptor to wait on:
// a still pad is read this often, a wake-up that costs a few microseconds. In play the ticks
// wake the loop more often anyway. With none plugged, SDL looks for a new one this often.
constexpr auto kPadRead = std::chrono::milliseconds(25);
constexpr auto kPadLook = std::chrono::seconds(1);
// A trigger pressed past half is a press of its button.
constexpr double kTriggerPress = 0.5;

double axisValue(Sint16 value) {
  return std::clamp(value / 32767.0, -1.0, 1.0);
}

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

PointerDevices::PointerDevices(GameRunner& runner, const PointerKeys& keys)
    : runner_(runner), keys_(keys) {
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
  const std::optional<PointerAction> action = name ? keys_.actionOf(*name) : std::nullopt;
  if (!action) return false;
  if (e.repeat == 0) act(*action, e.type == SDL_KEYDOWN);
  return true;
}

void PointerDevices::act(PointerAction action, bool down) {
  if (const std::optional<MouseButton> button = buttonOf(action, runner_.game().edition)) {
    if (!down) return;
    // A press where the pointer stands, routed as the window routes a click there: a press on a
    // rock is a click on the rock.
    runner_.pointerMark(std::pair{pointer_.x(), pointer_.y()});
    runner_.mouseDown(*button, twipsAt(pointer_.x(), 1), twipsAt(pointer_.y(), 1));
    return;
  }
  keysHeld_[static_cast<std::size_t>(action)] = down;
  if (!down) return;
  runner_.pointerMark(std::pair{pointer_.x(), pointer_.y()});
  // As any key, it starts a game that waits for the player.
  runner_.otherKey();
}

bool PointerDevices::controller(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
      if (pad != nullptr) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        pads_.try_emplace(id, pad, SDL_GameControllerClose);
        // Read at the pace of a plugged pad from now on, not a second later.
        nextRead_ = {};
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      // What the pad held goes with it: a stick or a trigger held as it went no longer acts.
      pads_.erase(e.cdevice.which);
      dpadHeld_ = {};
      sticks_ = {};
      triggers_ = {};
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
          act(PointerAction::kFire, down);
          break;
        case SDL_CONTROLLER_BUTTON_B:
          act(PointerAction::kFly, down);
          break;
        case SDL_CONTROLLER_BUTTON_START:
          // Pauses, plays on, and starts a game that waits for the player.
          if (down) runner_.key(Key::kPause);
          break;
        case SDL_CONTROLLER_BUTTON_BACK:
          if (down) runner_.key(Key::kNewGame);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: {
          const std::size_t i =
              static_cast<std::size_t>(e.cbutton.button - SDL_CONTROLLER_BUTTON_DPAD_UP);
          dpadHeld_[i] = down;
          if (down) {
            runner_.pointerMark(std::pair{pointer_.x(), pointer_.y()});
            runner_.otherKey();
          }
          break;
        }
        default:
          break;
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const double value = axisValue(e.caxis.value);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY:
        case SDL_CONTROLLER_AXIS_RIGHTX:
        case SDL_CONTROLLER_AXIS_RIGHTY:
          sticks_[static_cast<std::size_t>(e.caxis.axis)] = value;
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
          const bool fire = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
          bool& pressed = triggers_[fire ? 1 : 0];
          const bool now = value > kTriggerPress;
          if (now && !pressed) act(fire ? PointerAction::kFire : PointerAction::kFly, true);
          pressed = now;
          break;
        }
        default:
          break;
      }
      return true;
    }
    default:
      return false;
  }
}

void PointerDevices::mouseMoved(int x, int y) {
  pointer_.placeAt(x, y);
  runner_.pointerMark(std::nullopt);
}

PointerMotion PointerDevices::motion() const {
  PointerMotion motion;
  for (std::size_t i = 0; i < motion.held.size(); ++i)
    motion.held[i] = keysHeld_[i] || dpadHeld_[i];
  motion.stickX = sticks_[SDL_CONTROLLER_AXIS_LEFTX];
  motion.stickY = sticks_[SDL_CONTROLLER_AXIS_LEFTY];
  return motion;
}

std::optional<Clock::time_point> PointerDevices::wakeAt(Clock::duration frame) const {
  if (lastStep_) return *lastStep_ + frame;
  if (controllers_) return nextRead_;
  return std::nullopt;
}

void PointerDevices::read(Clock::time_point now) {
  if (!controllers_ || now < nextRead_) return;
  SDL_GameControllerUpdate();
  nextRead_ = now + (pads_.empty() ? Clock::duration(kPadLook) : Clock::duration(kPadRead));
}

void PointerDevices::move(Clock::time_point now) {
  const PointerMotion m = motion();
  const bool aiming = std::hypot(sticks_[SDL_CONTROLLER_AXIS_RIGHTX],
                                 sticks_[SDL_CONTROLLER_AXIS_RIGHTY]) >= kAimTilt;
  // Paused or under a box the runner drops moves: the pointer waits too.
  if ((!m.moving() && !aiming) || runner_.paused() || runner_.boxOpen()) {
    lastStep_.reset();
    pointer_.stop();
    return;
  }
  const double seconds = lastStep_ ? std::chrono::duration<double>(now - *lastStep_).count() : 0.0;
  lastStep_ = now;
  const std::pair<int, int> was{pointer_.x(), pointer_.y()};
  pointer_.advance(m, seconds);
  if (aiming) {
    pointer_.aim(sticks_[SDL_CONTROLLER_AXIS_RIGHTX], sticks_[SDL_CONTROLLER_AXIS_RIGHTY],
                 runner_.game().form);
  }
  const std::pair<int, int> at{pointer_.x(), pointer_.y()};
  runner_.pointerMark(at);
  if (at != was) runner_.mouseMove(twipsAt(at.first, 1), twipsAt(at.second, 1));
}

}  // namespace graviks::platform
