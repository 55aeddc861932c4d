// SPDX-License-Identifier: MIT
// The pointer keys and a gamepad acting on a real game runner: what reaches the rules (the
// recording's moves and presses, in each edition's buttons), the pause and new game, and the
// pointer's mark in the frame.
#include "platform/pointer_controls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "script/record.h"

namespace graviks::platform {
namespace {

namespace fs = std::filesystem;

class FramePort final : public Port {
 public:
  OuterSize outerSize() override { return kDefaultOuterSize; }
  Frame frameOf(const Form1& form) override {
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  void show(const Frame& frame, const Frame&) override { last = frame; }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void end() override { std::abort(); }
  void runTimers(bool) override {}
  void soundLevel(double) override {}
  Frame last;
};

// A runner of the edition, recorded, with the pointer's controls on it.
class Played {
 public:
  explicit Played(const Edition& edition, bool waiting = false)
      : runner_(edition, port_), controls(runner_) {
    std::string pattern = (fs::temp_directory_path() / "graviks-pointer-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    runner_.recordAlso(
        std::make_unique<script::FileSink>((folder_ / "game.rec").string(), nullptr));
    if (waiting) runner_.waitForPlayer();
    runner_.start();
  }
  ~Played() { fs::remove_all(folder_); }

  // The recording's move and down lines so far.
  std::vector<std::string> events() {
    runner_.finish();
    std::ifstream in(folder_ / "game.rec");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("move") || line.starts_with("down")) lines.push_back(line);
    }
    return lines;
  }
  // Where the pointer's mark shows, if it does.
  std::optional<std::pair<int, int>> mark() {
    runner_.present(true);
    for (const DrawItem& item : port_.last.items) {
      if (item.kind == DrawItem::kPointer) {
        return std::pair(item.x + kPointerPixels / 2, item.y + kPointerPixels / 2);
      }
    }
    return std::nullopt;
  }
  GameRunner& runner() { return runner_; }

 private:
  FramePort port_;
  fs::path folder_;
  GameRunner runner_;

 public:
  PointerControls controls;
};

std::string button(MouseButton b) {
  return std::to_string(static_cast<int>(b));
}

TEST(PointerControls, KeysMoveAndPressAsTheMouseInEachEdition) {
  for (const Edition* edition : {&kSoundEdition, &kSilentEdition}) {
    Played played(*edition);
    PointerControls& c = played.controls;
    EXPECT_EQ(played.mark(), std::nullopt);
    // Space fires where the pointer starts, the middle of the field, and shows the mark there.
    EXPECT_TRUE(c.key("Space", true, false));
    EXPECT_TRUE(c.key("Space", false, false));
    EXPECT_EQ(played.mark(), std::pair(458, 307));
    // Right held for a tenth of a second, in frames: 19.5 pixels; a repeat adds nothing.
    EXPECT_TRUE(c.key("Right", true, false));
    EXPECT_TRUE(c.key("Right", true, true));
    for (int frame = 0; frame <= 6; ++frame) c.step(frame / 60.0);
    EXPECT_TRUE(c.stepping());
    c.key("Right", false, false);
    c.step(0.2);
    EXPECT_FALSE(c.stepping());
    EXPECT_EQ(played.mark(), std::pair(477, 307));
    // Enter and Shift fly; other keys are not the pointer's.
    EXPECT_TRUE(c.key("Enter", true, false));
    EXPECT_TRUE(c.key("Shift", true, false));
    EXPECT_FALSE(c.key("Q", true, false));
    // The mouse hides the mark; the next press is where the mouse left the pointer.
    c.mouseMoved(100, 50);
    EXPECT_EQ(played.mark(), std::nullopt);
    c.key("Space", true, false);
    const std::vector<std::string> events = played.events();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events.front(), "down " + button(edition->fireButton) + " 6870 4605");
    EXPECT_EQ(events[events.size() - 4], "move 7155 4605");
    EXPECT_EQ(events[events.size() - 3], "down " + button(edition->flyButton) + " 7155 4605");
    EXPECT_EQ(events[events.size() - 2], "down " + button(edition->flyButton) + " 7155 4605");
    EXPECT_EQ(events.back(), "down " + button(edition->fireButton) + " 1500 750");
  }
}

TEST(PointerControls, PadButtonsTriggersSticksAndThePause) {
  Played played(kSilentEdition, /*waiting=*/true);
  PointerControls& c = played.controls;
  GameRunner& runner = played.runner();
  // A stick leaning starts nothing; Start starts the waiting game.
  c.padAxis(PadAxis::kLeftX, 0.1);
  c.step(0);
  EXPECT_TRUE(runner.paused());
  c.padButton(PadButton::kStart, true);
  c.padButton(PadButton::kStart, false);
  EXPECT_FALSE(runner.paused());
  // Inside the dead zone nothing moves; full tilt left for 8 frames of 1/64 s: 125 pixels.
  c.step(0.1);
  EXPECT_FALSE(c.stepping());
  c.padAxis(PadAxis::kLeftX, -1);
  for (int frame = 0; frame <= 8; ++frame) c.step(1 + frame / 64.0);
  c.padAxis(PadAxis::kLeftX, 0);
  EXPECT_EQ(played.mark(), std::pair(333, 307));
  // A trigger fires once per pull, however far it goes; A fires, B flies.
  c.padAxis(PadAxis::kRightTrigger, 0.6);
  c.padAxis(PadAxis::kRightTrigger, 1);
  c.padAxis(PadAxis::kRightTrigger, 0.2);
  c.padAxis(PadAxis::kLeftTrigger, 0.9);
  c.padButton(PadButton::kA, true);
  c.padButton(PadButton::kB, true);
  // Start pauses: A presses nothing, the stick moves nothing.
  c.padButton(PadButton::kStart, true);
  EXPECT_TRUE(runner.paused());
  c.padButton(PadButton::kA, true);
  c.padAxis(PadAxis::kLeftY, 1);
  c.step(3);
  c.step(3.5);
  EXPECT_FALSE(c.stepping());
  // Pulled out, the pad holds nothing any more.
  c.padGone();
  c.padButton(PadButton::kStart, true);
  c.step(4);
  c.step(4.5);
  EXPECT_FALSE(c.stepping());
  // The right stick puts the pointer above the ship.
  c.padAxis(PadAxis::kRightY, -1);
  c.step(5);
  EXPECT_EQ(played.mark(), std::pair(472, 88));
  // Back: a new game, waiting for the player.
  c.padButton(PadButton::kBack, true);
  EXPECT_TRUE(runner.paused());
  const std::string fire = button(kSilentEdition.fireButton),
                    fly = button(kSilentEdition.flyButton);
  std::vector<std::string> downs;
  for (const std::string& e : played.events()) {
    if (e.starts_with("down")) downs.push_back(e.substr(0, 6));
  }
  EXPECT_EQ(downs, (std::vector<std::string>{"down " + fire, "down " + fly, "down " + fire,
                                             "down " + fly}));
}

}  // namespace
}  // namespace graviks::platform
