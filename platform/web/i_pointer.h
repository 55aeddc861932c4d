// SPDX-License-Identifier: MIT
// Play without a mouse in the page: the pointer keys by the page's key names and a gamepad of the
// Gamepad API, turned into the shared PointerControls and stepped at the page's animation frames.
#pragma once

#include <emscripten/html5.h>

#include <array>
#include <optional>
#include <string_view>

#include "platform/pointer_controls.h"

namespace graviks::platform {

// The name a pointer key has in keyNames() (platform/pointer.h), from the page's key name
// (KeyboardEvent.key), or none.
std::optional<std::string_view> keyNameOf(std::string_view pageKey);

class PagePointer {
 public:
  PagePointer(GameRunner& runner, PointerKeys keys);
  ~PagePointer();
  PagePointer(const PagePointer&) = delete;
  PagePointer& operator=(const PagePointer&) = delete;

  // A key of the page going down or up: true when it is one of the pointer's.
  bool key(std::string_view pageKey, bool down, bool repeat);
  // The real mouse moved to game pixel (x, y).
  void mouseMoved(int x, int y) { controls_.mouseMoved(x, y); }
  // An animation frame: the gamepads are read, while one is connected, and the pointer moves.
  void frame();

 private:
  static EM_BOOL onPad(int type, const EmscriptenGamepadEvent* e, void* self);
  static EM_BOOL onBlur(int type, const EmscriptenFocusEvent* e, void* self);
  void read();

  PointerControls controls_;
  int connected_ = 0;  // gamepads connected
  // The last state read: buttons and axes of the standard mapping.
  std::array<bool, 16> buttons_{};
  std::array<double, 6> axes_{};
};

}  // namespace graviks::platform
