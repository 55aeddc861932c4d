// SPDX-License-Identifier: MIT
// The window's controls as they are created, the two editions, and the load handler.
#include <cmath>
#include <string>

#include "game/state/counters.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

using StartUp = GameTest;

// The ship's centre is (6840 + 247.5, 4080 + 247.5) = (7087.5, 4327.5), so the line's start at
// (7080, 4320) is 7.5 off it on each axis.
TEST_F(StartUp, ShipAndAimLineStartWhereTheWindowPutsThem) {
  EXPECT_TRUE(hasBox(form().Shape1, 6840, 4080, 495, 495));
  // Before the first ship tick the line is the 600-twip stroke, not anchored on the centre.
  const Line& line = form().Line1;
  EXPECT_EQ(line.x1, 7080.0f);
  EXPECT_EQ(line.y1, 4320.0f);
  EXPECT_EQ(line.x2, 6480.0f);
  EXPECT_EQ(line.y2, 4320.0f);
}

// Shot i sits at left 3840 + 120 i, from 3840 to 4680. Each shot is 135 wide, so neighbours
// overlap by 15.
TEST_F(StartUp, EightShotsLieSideBySideInTheBottomStrip) {
  for (int i = 0; i < kShots; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(hasBox(form().bullet[static_cast<std::size_t>(i)],
                       static_cast<float>(3840 + 120 * i), 8880, 135, 135));
  }
}

TEST_F(StartUp, FourVisibleRocksInTheCorners) {
  ASSERT_EQ(form().rock.size(), 4u);
  EXPECT_TRUE(hasBox(rock(0), 0, 0, 2265, 2355));
  EXPECT_TRUE(hasBox(rock(1), 120, 6240, 2265, 2355));
  EXPECT_TRUE(hasBox(rock(2), 11400, 0, 2265, 2355));
  EXPECT_TRUE(hasBox(rock(3), 11520, 6240, 2265, 2355));
  for (const Picture& r : form().rock) EXPECT_TRUE(r.visible);
}

// Every status label shares top 8760 and height 375; only left, width and caption differ.
TEST_F(StartUp, StatusLabelsWithTheirCaptions) {
  struct Expected {
    const Label* label;
    const char* caption;
    float left, width;
  };
  const Form1& f = form();
  const Expected labels[] = {
      {&f.rocks, "4", 1800, 375},
      {&f.Ghosts, "0", 2640, 375},
      {&f.Label3, "Score:", 6000, 855},
      {&f.Score, "0", 6960, 1695},
      {&f.Label2, "Vaperized Rocks:", 8880, 2295},
      {&f.Kills, "0", 11280, 615},
      {&f.Label1, "Level:", 12120, 855},
      {&f.Level, "1", 13080, 495},
  };
  for (const Expected& e : labels) {
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.label->caption, e.caption);
    EXPECT_TRUE(hasBox(*e.label, e.left, 8760, e.width, 375));
  }
}

// The stacking order differs from the left-to-right layout that the previous test checks.
TEST_F(StartUp, LabelsStackBackToFrontInTheWindowsOrder) {
  const Form1& f = form();
  const auto order = f.labels();
  const Label* expected[] = {&f.rocks,  &f.Ghosts, &f.Label1, &f.Level,
                             &f.Label2, &f.Kills,  &f.Label3, &f.Score};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], expected[i]) << i;
}

// The flight target is the ship's centre, 6840 + 495 / 2 = 7087.5 across. All shot steps are zero
// and no level is pending.
TEST_F(StartUp, LoadSetsTheFlightTargetOnTheShipsCentreAndParksTheShots) {
  EXPECT_EQ(vars().flightTargetX, 7087.5);
  EXPECT_EQ(vars().flightTargetY, 4327.5);
  EXPECT_EQ(vars().nextShot, 0);
  for (int i = 0; i < kShots; ++i) {
    EXPECT_EQ(vars().shotStepX[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_EQ(vars().shotStepY[static_cast<std::size_t>(i)], 0.0f) << i;
  }
  EXPECT_EQ(vars().levelPending, kFalse);
}

TEST_F(StartUp, LoadDrawsExactlySixteenNumbersOfTheFixedSequence) {
  EXPECT_EQ(host.draws, referenceDraws(16));
}

// A = floor(r x 100000 + 1) maps a draw r in [0, 1) to a whole number from 1 to 100000. B =
// sqrt(A² + 100000²), so B runs from about 100000 up to 100000 x √2 ≈ 141421.36 when A is 100000.
TEST_F(StartUp, DriftTablesComeFromTheSixteenDrawsInOrder) {
  const auto r = referenceDraws(16);
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const double a = vars().driftTableA[i];
    EXPECT_EQ(a, std::floor(static_cast<double>(r[i]) * 100000 + 1));
    EXPECT_EQ(a, std::trunc(a));
    EXPECT_GE(a, 1);
    EXPECT_LE(a, 100000);
    EXPECT_EQ(vars().driftTableB[i], std::sqrt(a * a + 10000000000.0));
    EXPECT_GE(vars().driftTableB[i], 100000);
    EXPECT_LE(vars().driftTableB[i], 141421.36);
  }
}

// Two loads built from the fixed random sequence give equal state text and equal draws.
TEST(StartUpTwice, TwoRunsBuildTheSameGame) {
  const LoadedGame first;
  const LoadedGame second;
  EXPECT_EQ(stateText(first.game), stateText(second.game));
  EXPECT_EQ(first.host.draws, second.host.draws);
}

// ASSERT stops at the first wrong draw, and the message numbers draws from 1. draws() must count
// all 10000.
TEST(RandomSource, YieldsTheFixedSequenceInZeroToOne) {
  RandomSource source;
  const auto expected = referenceDraws(10000);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const float r = source.next();
    ASSERT_EQ(r, expected[i]) << "draw " << i + 1;
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
  EXPECT_EQ(source.draws(), 10000u);
}

// The sound edition flies with the right button and fires with the left, ticks tmrFire every 15 ms
// and Timer1 every 10 ms, and its comment names both sound files.
TEST(Editions, SoundEditionSettings) {
  const Edition& e = kSoundEdition;
  EXPECT_EQ(e.id, "sound");
  EXPECT_EQ(e.program, "Graviks-Sound");
  EXPECT_EQ(e.version, "1.06");
  EXPECT_EQ(e.fileVersion, "1.06");
  EXPECT_EQ(e.productName, "Graviks Version 1.06");
  EXPECT_EQ(e.description, "It's Graviks");
  EXPECT_NE(e.comment.find("fire.wav"), std::string_view::npos);
  EXPECT_NE(e.comment.find("hit.wav"), std::string_view::npos);
  EXPECT_EQ(e.title, "Zorvex vs. Graviks by Tavin Brevolt aka Quarn (version 1.06)");
  EXPECT_EQ(e.intervalMs.MoveRocks, 100);
  EXPECT_EQ(e.intervalMs.tmrFire, 15);
  EXPECT_EQ(e.intervalMs.Timer1, 10);
  EXPECT_EQ(e.flyButton, MouseButton::kRight);
  EXPECT_EQ(e.fireButton, MouseButton::kLeft);
  EXPECT_EQ(e.rockClickButton, MouseButton::kLeft);
  EXPECT_TRUE(e.sounds);
  EXPECT_FALSE(e.levelChangeBoxes);
  EXPECT_TRUE(e.newRocksClearEachOther);
}

// The silent edition swaps the buttons, has no rock-click button, runs tmrFire and Timer1 every 25
// ms, and shows boxes at level changes.
TEST(Editions, SilentEditionSettings) {
  const Edition& e = kSilentEdition;
  EXPECT_EQ(e.id, "silent");
  EXPECT_EQ(e.program, "Graviks");
  EXPECT_EQ(e.version, "1.0");
  EXPECT_EQ(e.fileVersion, "1.00");
  EXPECT_EQ(e.productName, "Graviks Version 1.0");
  EXPECT_EQ(e.description, "It's Graviks");
  EXPECT_EQ(e.title, "Form1");
  EXPECT_EQ(e.intervalMs.MoveRocks, 100);
  EXPECT_EQ(e.intervalMs.tmrFire, 25);
  EXPECT_EQ(e.intervalMs.Timer1, 25);
  EXPECT_EQ(e.flyButton, MouseButton::kLeft);
  EXPECT_EQ(e.fireButton, MouseButton::kRight);
  EXPECT_EQ(e.rockClickButton, std::nullopt);
  EXPECT_FALSE(e.sounds);
  EXPECT_TRUE(e.levelChangeBoxes);
  EXPECT_FALSE(e.newRocksClearEachOther);
}

// Lookup is by exact, case-sensitive id: "Sound" and the empty string both give nullptr.
TEST(Editions, FoundByName) {
  EXPECT_EQ(findEdition("sound"), &kSoundEdition);
  EXPECT_EQ(findEdition("silent"), &kSilentEdition);
  EXPECT_EQ(findEdition("Sound"), nullptr);
  EXPECT_EQ(findEdition(""), nullptr);
}

// Both editions start from identical state; they differ only in their settings.
TEST(StartUpSilent, SameStartValuesInBothEditions) {
  const LoadedGame sound(kSoundEdition);
  const LoadedGame silent(kSilentEdition);
  EXPECT_EQ(stateText(sound.game), stateText(silent.game));
}

}  // namespace
}  // namespace graviks::test
