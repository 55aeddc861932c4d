// SPDX-License-Identifier: MIT
// The keyboard's and the gamepad's pointer: its motion over time from held keys and stick values,
// the right stick's aim from the ship, and the pointer's keys with the player's own settings.
#include "platform/pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frame.h"

namespace graviks::platform {
namespace {

constexpr std::size_t kUp = 0, kDown = 1, kLeft = 2, kRight = 3;

PointerMotion holding(std::initializer_list<std::size_t> keys) {
  PointerMotion motion;
  for (std::size_t key : keys) motion.held[key] = true;
  return motion;
}

PointerMotion stick(double x, double y) {
  PointerMotion motion;
  motion.stickX = x;
  motion.stickY = y;
  return motion;
}

// Moves for `seconds` in steps of `step` (a frame); returns how far across and down it went.
std::pair<int, int> travel(VirtualPointer& pointer, const PointerMotion& motion, double seconds,
                           double step = 1.0 / 60) {
  const int x = pointer.x(), y = pointer.y();
  for (double t = 0; t + step / 2 < seconds; t += step) pointer.advance(motion, step);
  return {pointer.x() - x, pointer.y() - y};
}

TEST(VirtualPointer, KeysStartSlowlyAndSpeedUpWhileHeld) {
  // From the start speed, kKeyAcceleration a second, to the top speed after 5/6 s: 19.5 pixels in
  // the first tenth of a second, 587.5 in the first second.
  struct Case {
    double seconds, step;
    int pixels;
  };
  for (const Case c : {Case{0.1, 1.0 / 60, 19}, Case{0.1, 0.005, 19}, Case{0.5, 1.0 / 60, 187},
                       Case{1, 1.0 / 60, 587}, Case{1, 1.0 / 144, 587}, Case{1, 0.05, 587}}) {
    VirtualPointer pointer;
    pointer.placeAt(0, 100);
    EXPECT_NEAR(travel(pointer, holding({kRight}), c.seconds, c.step).first, c.pixels, 1)
        << c.seconds << " s in steps of " << c.step;
  }
}

TEST(VirtualPointer, DirectionsDiagonalsAndStops) {
  VirtualPointer pointer;
  pointer.placeAt(400, 300);
  // Opposite keys cancel: nothing moves.
  EXPECT_FALSE(holding({kLeft, kRight}).moving());
  EXPECT_EQ(travel(pointer, holding({kLeft, kRight, kUp, kDown}), 0.5), std::pair(0, 0));
  // Whole pixels: 19.5 pixels from a pixel's corner reach the 19th or the 20th.
  EXPECT_EQ(travel(pointer, holding({kUp}), 0.1), std::pair(0, -20));
  // A stop starts slowly again.
  pointer.advance(PointerMotion{}, 1.0 / 60);
  EXPECT_EQ(travel(pointer, holding({kRight}), 0.1), std::pair(19, 0));
  pointer.advance(PointerMotion{}, 1.0 / 60);
  // So does one the platform stops.
  travel(pointer, holding({kUp}), 0.5);
  pointer.stop();
  EXPECT_NEAR(travel(pointer, holding({kLeft}), 0.1).first, -19.5, 1);
  pointer.advance(PointerMotion{}, 1.0 / 60);
  // A diagonal goes as fast as a straight line: 19.5 / sqrt(2) each way.
  const std::pair<int, int> diagonal = travel(pointer, holding({kDown, kRight}), 0.1);
  EXPECT_NEAR(diagonal.first, 13.8, 1);
  EXPECT_NEAR(diagonal.second, 13.8, 1);
}

TEST(VirtualPointer, NeverLeavesTheClientArea) {
  for (const PointerMotion& motion :
       {holding({kLeft, kUp}), holding({kRight, kDown}), stick(-1, -1), stick(1, 1)}) {
    VirtualPointer pointer;
    travel(pointer, motion, 3);
    const bool towardsOrigin = motion.held[kLeft] || motion.stickX < 0;
    EXPECT_EQ(pointer.x(), towardsOrigin ? 0 : kClientPixelsWide - 1);
    EXPECT_EQ(pointer.y(), towardsOrigin ? 0 : kClientPixelsHigh - 1);
  }
  VirtualPointer pointer;
  pointer.placeAt(-50, 1e9);
  EXPECT_EQ(std::pair(pointer.x(), pointer.y()), std::pair(0, kClientPixelsHigh - 1));
  // A stalled frame moves no more than kLongestStep's worth.
  pointer.placeAt(0, 0);
  pointer.advance(stick(1, 0), 5);
  EXPECT_EQ(pointer.x(), static_cast<int>(kStickTopSpeed * kLongestStep));
}

TEST(VirtualPointer, StickSpeedGrowsWithTiltPastTheDeadZone) {
  // Pixels in a quarter of a second: nothing inside the dead zone, then the square of the tilt
  // beyond it.
  struct Case {
    double x, y;
    int across, down;
  };
  for (const Case c : {Case{0.19, 0, 0, 0}, Case{0.1, -0.1, 0, 0}, Case{0.6, 0, 62, 0},
                       Case{-1, 0, -250, 0}, Case{0, 1, 0, 250}, Case{0.6, 0.8, 150, 200}}) {
    VirtualPointer pointer;
    pointer.placeAt(458.5, 307.5);
    EXPECT_NEAR(travel(pointer, stick(c.x, c.y), 0.25).first, c.across, 1) << c.x << ", " << c.y;
    pointer.placeAt(458.5, 307.5);
    EXPECT_NEAR(travel(pointer, stick(c.x, c.y), 0.25).second, c.down, 1) << c.x << ", " << c.y;
  }
  EXPECT_FALSE(stick(0.14, 0.14).moving());
  EXPECT_TRUE(stick(0.15, 0.15).moving());
}

TEST(VirtualPointer, RightStickAimsFromTheShip) {
  const Form1 form;  // the ship at its start-up place
  const double cx = (form.Shape1.left + form.Shape1.width / 2) / kTwipsPerPixel;
  const double cy = (form.Shape1.top + form.Shape1.height / 2) / kTwipsPerPixel;
  VirtualPointer pointer;
  pointer.placeAt(10, 10);
  EXPECT_FALSE(pointer.aim(0.3, 0.3, form));  // leans too little: it stays
  EXPECT_EQ(std::pair(pointer.x(), pointer.y()), std::pair(10, 10));
  EXPECT_TRUE(pointer.aim(0.7, 0, form));
  EXPECT_EQ(std::pair(pointer.x(), pointer.y()),
            std::pair(static_cast<int>(cx + kAimDistance), static_cast<int>(cy)));
  EXPECT_TRUE(pointer.aim(0, -1, form));
  EXPECT_EQ(std::pair(pointer.x(), pointer.y()),
            std::pair(static_cast<int>(cx), static_cast<int>(cy - kAimDistance)));
  // A ship near the edge: the pointer stays in the client area.
  Form1 nearEdge;
  nearEdge.Shape1.left = 0;
  EXPECT_TRUE(pointer.aim(-1, 0, nearEdge));
  EXPECT_EQ(pointer.x(), 0);
}

TEST(PointerKeys, TheDefaultsAndEachEditionsButtons) {
  const PointerKeys keys;
  struct Case {
    const char* name;
    std::optional<PointerAction> action;
  };
  for (const Case c : {Case{"Up", PointerAction::kUp}, Case{"W", PointerAction::kUp},
                       Case{"A", PointerAction::kLeft}, Case{"S", PointerAction::kDown},
                       Case{"Right", PointerAction::kRight}, Case{"Space", PointerAction::kFire},
                       Case{"Enter", PointerAction::kFly}, Case{"Shift", PointerAction::kFly},
                       Case{"P", std::nullopt}, Case{"Q", std::nullopt}}) {
    EXPECT_EQ(keys.actionOf(c.name), c.action) << c.name;
  }
  EXPECT_EQ(keys.told(PointerAction::kFly), "Enter or Shift");
  // The same action whatever the edition: each presses its own button for it.
  for (const Edition* edition : {&kSoundEdition, &kSilentEdition}) {
    EXPECT_EQ(buttonOf(PointerAction::kFire, *edition), edition->fireButton);
    EXPECT_EQ(buttonOf(PointerAction::kFly, *edition), edition->flyButton);
    EXPECT_EQ(buttonOf(PointerAction::kUp, *edition), std::nullopt);
  }
  EXPECT_NE(kSoundEdition.fireButton, kSilentEdition.fireButton);
}

TEST(PointerKeys, ThePlayersOwnKeysAndBadLines) {
  std::vector<std::string> messages;
  const PointerKeys keys = PointerKeys::fromLines(
      {"key fire Enter Ctrl", "key up I", "key down K", "key left J  L", "key fly F",
       // Bad ones: each leaves its action's keys as they were, with a message.
       "key right P", "key right Right Banana", "key jump Space", "key left", "keys up Up"},
      messages);
  struct Case {
    const char* name;
    std::optional<PointerAction> action;
  };
  for (const Case c :
       {Case{"Enter", PointerAction::kFire}, Case{"Ctrl", PointerAction::kFire},
        Case{"Space", std::nullopt}, Case{"I", PointerAction::kUp}, Case{"W", std::nullopt},
        Case{"Up", std::nullopt}, Case{"L", PointerAction::kLeft}, Case{"J", PointerAction::kLeft},
        Case{"F", PointerAction::kFly}, Case{"Shift", std::nullopt},
        Case{"Right", PointerAction::kRight}, Case{"D", PointerAction::kRight},
        Case{"P", std::nullopt}}) {
    EXPECT_EQ(keys.actionOf(c.name), c.action) << c.name;
  }
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_NE(messages[0].find("\"P\""), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("right keeps Right or D"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("\"Banana\""), std::string::npos) << messages[1];
  EXPECT_NE(messages[2].find("\"key jump Space\""), std::string::npos) << messages[2];
  // The game's own keys are never the pointer's.
  for (const char* own : {"P", "M", "F1", "Escape", "-", "+"}) {
    EXPECT_EQ(std::count(keyNames().begin(), keyNames().end(), own), 0) << own;
  }
}

}  // namespace
}  // namespace graviks::platform
