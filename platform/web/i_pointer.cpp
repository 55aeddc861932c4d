// SPDX-License-Identifier: MIT
#include "platform/web/i_pointer.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

namespace graviks::platform {
namespace {

// The Gamepad API's standard mapping: its buttons and axes by index.
struct PadButtonAt {
  // Position of the button in the pad's buttons of the standard mapping; each used here is at most
  // 15, so it fits in buttons_.
  std::size_t index;
  PadButton button;
};
// Triggers 6 and 7 are left out: read() takes them as analogue axes, not as pressed or released.
constexpr std::array kButtons = {
    PadButtonAt{0, PadButton::kA},     PadButtonAt{1, PadButton::kB},
    PadButtonAt{8, PadButton::kBack},  PadButtonAt{9, PadButton::kStart},
    PadButtonAt{12, PadButton::kUp},   PadButtonAt{13, PadButton::kDown},
    PadButtonAt{14, PadButton::kLeft}, PadButtonAt{15, PadButton::kRight},
};
constexpr std::size_t kLeftTriggerButton = 6, kRightTriggerButton = 7;

}  // namespace

// One-character keys map by case-folded letter, digit or space (for example "q" and "Q" both give
// "Q", and " " gives "Space"); longer names go through the table. The result views static storage,
// so it outlives the call.
std::optional<std::string_view> keyNameOf(std::string_view pageKey) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::string_view kDigits = "0123456789";
  if (pageKey.size() == 1) {
    const char c = pageKey[0];
    // A one-character slice of the alphabet string, so the view needs no storage of its own.
    if (c >= 'a' && c <= 'z') return kLetters.substr(static_cast<std::size_t>(c - 'a'), 1);
    if (c >= 'A' && c <= 'Z') return kLetters.substr(static_cast<std::size_t>(c - 'A'), 1);
    if (c >= '0' && c <= '9') return kDigits.substr(static_cast<std::size_t>(c - '0'), 1);
    if (c == ' ') return "Space";
    return std::nullopt;
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNamed = {{
      {"ArrowUp", "Up"},
      {"ArrowDown", "Down"},
      {"ArrowLeft", "Left"},
      {"ArrowRight", "Right"},
      {"Enter", "Enter"},
      {"Shift", "Shift"},
      {"Control", "Ctrl"},
      {"Alt", "Alt"},
      {"Tab", "Tab"},
      {"Backspace", "Backspace"},
      {"Insert", "Insert"},
      {"Delete", "Delete"},
      {"Home", "Home"},
      {"End", "End"},
      {"PageUp", "PageUp"},
      {"PageDown", "PageDown"},
  }};
  for (const auto& [page, name] : kNamed) {
    if (page == pageKey) return name;
  }
  return std::nullopt;
}

// The callbacks carry `this`, which is why copying is deleted and the destructor unregisters them.
PagePointer::PagePointer(GameRunner& runner, PointerKeys keys) : controls_(runner) {
  controls_.useKeys(std::move(keys));
  emscripten_set_gamepadconnected_callback(this, false, onPad);
  emscripten_set_gamepaddisconnected_callback(this, false, onPad);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, onBlur);
}

// Unregistering first means no pad or blur event can reach a destroyed object.
PagePointer::~PagePointer() {
  emscripten_set_gamepadconnected_callback(nullptr, false, nullptr);
  emscripten_set_gamepaddisconnected_callback(nullptr, false, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
}

// Returning false leaves the blur event to the page's other handlers.
EM_BOOL PagePointer::onBlur(int, const EmscriptenFocusEvent*, void* self) {
  // A key held as the page loses the focus is let go where the page cannot hear it.
  static_cast<PagePointer*>(self)->controls_.keysGone();
  return EM_FALSE;
}

bool PagePointer::key(std::string_view pageKey, bool down, bool repeat) {
  const std::optional<std::string_view> name = keyNameOf(pageKey);
  // Keys with no pointer name never reach the controls and report false, so the page can handle
  // them itself.
  return name && controls_.key(*name, down, repeat);
}

EM_BOOL PagePointer::onPad(int type, const EmscriptenGamepadEvent*, void* self) {
  auto& pointer = *static_cast<PagePointer*>(self);
  if (type == EMSCRIPTEN_EVENT_GAMEPADCONNECTED) {
    ++pointer.connected_;
  } else {
    // Clamped at zero, so a disconnect with no counted connect cannot leave the count negative and
    // stop reads for good.
    pointer.connected_ = std::max(0, pointer.connected_ - 1);
    // What the pad held goes with it.
    pointer.controls_.padGone();
    // Cleared so that a pad connected afterwards is compared against released buttons and zero
    // axes, and its presses are reported afresh.
    pointer.buttons_ = {};
    pointer.axes_ = {};
  }
  return EM_TRUE;
}

void PagePointer::frame() {
  // Without a gamepad the page reads none: no call into the Gamepad API at each frame.
  if (connected_ > 0) read();
  // The page's clock is in milliseconds; the controls get seconds, for example 2500 ms as 2.5.
  controls_.step(emscripten_get_now() / 1000);
}

void PagePointer::read() {
  // If sampling fails, nothing changes this frame and the last state is kept.
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = emscripten_get_num_gamepads();
  for (int i = 0; i < count; ++i) {
    EmscriptenGamepadEvent pad{};
    if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected ||
        std::string_view(pad.mapping) != "standard") {
      continue;
    }
    for (const PadButtonAt& at : kButtons) {
      // Buttons past the pad's count read as up, so short pads never index beyond numButtons.
      const bool down =
          at.index < static_cast<std::size_t>(pad.numButtons) && pad.digitalButton[at.index] != 0;
      // Only changes are sent, so a held button gives one press and one release.
      if (down != buttons_[at.index]) controls_.padButton(at.button, down);
      buttons_[at.index] = down;
    }
    // The sticks, then the triggers, which the standard mapping gives as analogue buttons.
    std::array<double, 6> axes{};
    for (std::size_t a = 0; a < 4 && a < static_cast<std::size_t>(pad.numAxes); ++a) {
      axes[a] = pad.axis[a];
    }
    // Index 7 must exist for both triggers; otherwise they stay at 0.
    if (static_cast<std::size_t>(pad.numButtons) > kRightTriggerButton) {
      axes[4] = pad.analogButton[kLeftTriggerButton];
      axes[5] = pad.analogButton[kRightTriggerButton];
    }
    constexpr std::array kAxes = {PadAxis::kLeftX,  PadAxis::kLeftY,       PadAxis::kRightX,
                                  PadAxis::kRightY, PadAxis::kLeftTrigger, PadAxis::kRightTrigger};
    // As with buttons, only axes whose value changed since the last read are passed on.
    for (std::size_t a = 0; a < axes.size(); ++a) {
      if (axes[a] != axes_[a]) controls_.padAxis(kAxes[a], axes[a]);
    }
    axes_ = axes;
    // One pad plays: the first with the standard mapping.
    return;
  }
}

}  // namespace graviks::platform
