// SPDX-License-Identifier: MIT
#include "platform/pointer.h"

#include <algorithm>
#include <cmath>

#include "platform/frame.h"

namespace graviks::platform {
namespace {

// The words a settings line uses for the actions, in PointerAction's order, so that a position
// found here converts straight to the action, as fromLines does with its index.
constexpr std::array<std::string_view, kPointerActions> kActionNames = {"up",    "down", "left",
                                                                        "right", "fire", "fly"};

// Relies on PointerAction's values running 0 to 5 in declaration order, the order of keys_ and
// kActionNames.
std::size_t indexOf(PointerAction action) {
  return static_cast<std::size_t>(action);
}

// The distance a key's motion covers from `from` to `to` seconds after it started.
double keyDistance(double from, double to) {
  // Speed kKeyStartSpeed + kKeyAcceleration * t until it reaches kKeyTopSpeed at tTop.
  static constexpr double tTop = (kKeyTopSpeed - kKeyStartSpeed) / kKeyAcceleration;
  // Distance from the key going down to t seconds: the ramp's area up to tTop, then top speed.
  // tTop is (900 - 150) / 900 = 5/6 s; covered(0.5) is 75 + 112.5 = 187.5 pixels and covered(1) is
  // 125 + 312.5 + 150 = 587.5.
  const auto covered = [](double t) {
    const double rising = std::min(t, tTop);
    return kKeyStartSpeed * rising + kKeyAcceleration * rising * rising / 2 +
           kKeyTopSpeed * std::max(0.0, t - tTop);
  };
  // A difference of two totals means frames that split the same hold differently add up to the
  // same distance, so the frame rate does not change how far a key moves.
  return covered(to) - covered(from);
}

// The stick's speed factor for a tilt of 0 to 1 (or a little past it, on a round gate).
double stickFactor(double tilt) {
  // At or inside the dead zone the factor is 0, so a resting stick's drift neither moves the
  // pointer nor counts in moving().
  if (tilt <= kStickDeadZone) return 0;
  // Rescales the tilt beyond the dead zone to 0..1, capped at 1. For example, tilt 0.6 gives (0.4
  // / 0.8) = 0.5, a factor of 0.25, which is 250 pixels a second at kStickTopSpeed 1000.
  const double beyond = std::min(1.0, (tilt - kStickDeadZone) / (1 - kStickDeadZone));
  return beyond * beyond;
}

}  // namespace

// Only fire and fly have buttons. The directions give nullopt, which is how PointerControls::act
// tells a press from a direction.
std::optional<MouseButton> buttonOf(PointerAction action, const Edition& edition) {
  if (action == PointerAction::kFire) return edition.fireButton;
  if (action == PointerAction::kFly) return edition.flyButton;
  return std::nullopt;
}

bool PointerMotion::moving() const {
  // Opposite keys held together (up with down) cancel, as they do in advance, so they count as no
  // motion.
  return held[0] != held[1] || held[2] != held[3] || stickFactor(std::hypot(stickX, stickY)) > 0;
}

VirtualPointer::VirtualPointer() : x_(kClientPixelsWide / 2), y_(kClientPixelsHigh / 2) {}

int VirtualPointer::x() const {
  // x_ keeps its fraction so that slow motion builds up over frames. Only the whole pixel is
  // reported.
  return static_cast<int>(std::floor(x_));
}

int VirtualPointer::y() const {
  return static_cast<int>(std::floor(y_));
}

void VirtualPointer::placeAt(double x, double y) {
  x_ = x;
  y_ = y;
  // A mouse position outside the field, or one that is not finite, lands inside it.
  clampToField();
}

bool VirtualPointer::advance(const PointerMotion& motion, double seconds) {
  // A negative step, from a clock going back, counts as none. A stall longer than kLongestStep
  // moves only that far.
  seconds = std::clamp(seconds, 0.0, kLongestStep);
  // Whole pixels before the step, so the result reports only a change of whole pixel, not
  // sub-pixel creep.
  const int wasX = x(), wasY = y();
  // The keys: a direction of unit length, diagonals as fast as the rest.
  const double keysX = (motion.held[3] ? 1 : 0) - (motion.held[2] ? 1 : 0);
  const double keysY = (motion.held[1] ? 1 : 0) - (motion.held[0] ? 1 : 0);
  // Each axis is -1, 0 or 1. Dividing by the length gives a diagonal (1, 1) distance / √2 on each
  // axis.
  const double keysLength = std::hypot(keysX, keysY);
  if (keysLength > 0) {
    // held_ is how long the keys have moved the pointer, so each frame takes the next stretch of
    // the ramp. A first 0.1 s frame covers 15 + 4.5 = 19.5 pixels.
    const double distance = keyDistance(held_, held_ + seconds);
    held_ += seconds;
    x_ += keysX / keysLength * distance;
    y_ += keysY / keysLength * distance;
  } else {
    // With no direction held, the next press starts again at kKeyStartSpeed.
    held_ = 0;
  }
  const double tilt = std::hypot(motion.stickX, motion.stickY);
  // The stick's motion adds to the keys'. A factor above 0 means the tilt is past the dead zone,
  // so the division is never by zero.
  if (const double factor = stickFactor(tilt); factor > 0) {
    const double distance = kStickTopSpeed * factor * seconds;
    x_ += motion.stickX / tilt * distance;
    y_ += motion.stickY / tilt * distance;
  }
  clampToField();
  return x() != wasX || y() != wasY;
}

bool VirtualPointer::aim(double stickX, double stickY, const Form1& form) {
  const double tilt = std::hypot(stickX, stickY);
  // Below kAimTilt the pointer stays where it is, and the tilt used as a divisor is at least 0.5.
  if (tilt < kAimTilt) return false;
  const Shape& ship = form.Shape1;
  // The ship's centre, from Shape1's twips rectangle converted to game pixels.
  const double cx = (static_cast<double>(ship.left) + ship.width / 2) / kTwipsPerPixel;
  const double cy = (static_cast<double>(ship.top) + ship.height / 2) / kTwipsPerPixel;
  // placeAt clamps, so an aim point past the field's edge lands on the edge.
  placeAt(cx + stickX / tilt * kAimDistance, cy + stickY / tilt * kAimDistance);
  return true;
}

void VirtualPointer::clampToField() {
  // Inside the last whole pixel: the pointer never leaves the client area.
  constexpr double kInside = 0.999;
  // The top bound leaves floor() at most one less than the width. A NaN or infinity resets the
  // axis to 0.
  x_ = std::isfinite(x_) ? std::clamp(x_, 0.0, kClientPixelsWide - kInside) : 0;
  y_ = std::isfinite(y_) ? std::clamp(y_, 0.0, kClientPixelsHigh - kInside) : 0;
}

PointerKeys::PointerKeys() {
  // Each default key belongs to one action only, so the first match in actionOf is the only one.
  keys_[indexOf(PointerAction::kUp)] = {"Up", "W"};
  keys_[indexOf(PointerAction::kDown)] = {"Down", "S"};
  keys_[indexOf(PointerAction::kLeft)] = {"Left", "A"};
  keys_[indexOf(PointerAction::kRight)] = {"Right", "D"};
  keys_[indexOf(PointerAction::kFire)] = {"Space"};
  keys_[indexOf(PointerAction::kFly)] = {"Enter", "Shift"};
}

PointerKeys PointerKeys::fromLines(const std::vector<std::string>& lines,
                                   std::vector<std::string>& messages) {
  PointerKeys keys;
  const std::vector<std::string_view>& names = keyNames();
  for (const std::string& line : lines) {
    std::vector<std::string> words;
    // Splits on single spaces and skips empty words, so repeated spaces make no empty names. npos
    // is capped at the line's size.
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      if (end > at) words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    const auto action = words.size() < 2 ? kActionNames.end()
                                         : std::find(kActionNames.begin(), kActionNames.end(),
                                                     std::string_view(words[1]));
    // A line needs "key", a known action and at least one key name. Later valid lines override
    // earlier ones.
    if (words.size() < 3 || words[0] != "key" || action == kActionNames.end()) {
      messages.push_back("the settings line \"" + line +
                         "\" is not \"key\", an action (up, down, left, right, fire or fly) and "
                         "the names of its keys; the default keys stay");
      continue;
    }
    std::vector<std::string> chosen(words.begin() + 2, words.end());
    // One unknown name rejects the whole line, compared exactly against keyNames(). For example,
    // "key fire Space m" fails on "m".
    const auto unknown = std::find_if(chosen.begin(), chosen.end(), [&](const std::string& name) {
      return std::find(names.begin(), names.end(), std::string_view(name)) == names.end();
    });
    const std::size_t index = static_cast<std::size_t>(action - kActionNames.begin());
    if (unknown != chosen.end()) {
      messages.push_back("the settings line \"" + line + "\" names the key \"" + *unknown +
                         "\", which is none the game knows or one of its own; " +
                         std::string(kActionNames[index]) + " keeps " +
                         keys.told(static_cast<PointerAction>(index)));
      continue;
    }
    // A key set for an action leaves the action it had.
    for (std::vector<std::string>& other : keys.keys_) {
      std::erase_if(other, [&](const std::string& name) {
        return std::find(chosen.begin(), chosen.end(), name) != chosen.end();
      });
    }
    // Replaces the action's keys rather than adding to them.
    keys.keys_[index] = std::move(chosen);
  }
  return keys;
}

// Finds the first action in enum order whose keys include this name exactly.
std::optional<PointerAction> PointerKeys::actionOf(std::string_view keyName) const {
  for (std::size_t i = 0; i < kPointerActions; ++i) {
    if (std::find(keys_[i].begin(), keys_[i].end(), keyName) != keys_[i].end()) {
      return static_cast<PointerAction>(i);
    }
  }
  return std::nullopt;
}

std::string PointerKeys::told(PointerAction action) const {
  std::string text;
  const std::vector<std::string>& keys = keys_[indexOf(action)];
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Joins with commas and " or " before the last key: {"A", "B", "C"} reads "A, B or C", one key
    // reads as itself, and none reads as "".
    if (i > 0) text += i + 1 == keys.size() ? " or " : ", ";
    text += keys[i];
  }
  return text;
}

const std::vector<std::string_view>& keyNames() {
  // Built once, on the first call. The views point into string literals, so they stay valid.
  static const std::vector<std::string_view> names = [] {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLNOQRSTUVWXYZ";  // not M, P
    static constexpr std::string_view kDigits = "0123456789";
    std::vector<std::string_view> all;
    // Each letter and digit becomes a one-character name.
    for (std::size_t i = 0; i < kLetters.size(); ++i) all.push_back(kLetters.substr(i, 1));
    for (std::size_t i = 0; i < kDigits.size(); ++i) all.push_back(kDigits.substr(i, 1));
    for (std::string_view name :
         {"Up", "Down", "Left", "Right", "Space", "Enter", "Shift", "Ctrl", "Alt", "Tab",
          "Backspace", "Insert", "Delete", "Home", "End", "PageUp", "PageDown"}) {
      all.push_back(name);
    }
    return all;
  }();
  return names;
}

}  // namespace graviks::platform
