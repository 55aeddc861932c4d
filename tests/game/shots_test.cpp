// SPDX-License-Identifier: MIT
// The shot tick: all eight shots move, then each is tested against every visible rock; hits pay,
// carry the shot on and split or vaporise the rock.
#include "game/shots/shots.h"

#include <limits>
#include <string>
#include <vector>

#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

// Fixture for the shot tick: keeps the game GameTest loads but empties the field, so the only hits
// come from rocks and shots that a test places itself.
class Shots : public GameTest {
 protected:
  // No rock is visible and every shot but shot 0 lies far outside the field.
  void SetUp() override {
    hideRocks();
    // Shots 1 to 7 rest with a zero step at (-50000, -50000), left of and above every rock a test
    // places, so only shot 0 can hit unless a test moves another shot.
    for (std::size_t i = 1; i < 8; ++i) park(i, -50000, -50000);
  }

  // Shot i at (left, top) with a zero step.
  void park(std::size_t i, float left, float top) { aim(i, left, top, 0, 0); }
  // Sets the shot's picture position on the form and its step in the shared vars; each tick adds
  // shotStepX and shotStepY to left and top.
  void aim(std::size_t i, float left, float top, float stepX, float stepY) {
    form().bullet[i].left = left;
    form().bullet[i].top = top;
    vars().shotStepX[i] = stepX;
    vars().shotStepY[i] = stepY;
  }
};

// Shot i starts at (1000 i, 500) with step (i, -i/4), so shot 2 goes from (2000, 500) to (2002,
// 499.5). Shot 3, a million twips out, still moves by its step, so the move is not limited to the
// field.
TEST_F(Shots, AllEightShotsMoveByTheirStepsWhereverTheyAre) {
  for (std::size_t i = 0; i < 8; ++i) {
    aim(i, static_cast<float>(1000 * i), 500, static_cast<float>(i), -static_cast<float>(i) / 4);
  }
  aim(3, 1e6f, -1e6f, 150, 0);
  tmrFire_Timer(game);
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == 3) continue;
    EXPECT_EQ(form().bullet[i].left, static_cast<float>(1000 * i + i)) << i;
    EXPECT_EQ(form().bullet[i].top, 500 - static_cast<float>(i) / 4) << i;
  }
  EXPECT_EQ(form().bullet[3].left, 1e6f + 150);
  EXPECT_EQ(form().bullet[3].top, -1e6f);
  // Both loops ran to their ends: past the last shot and past the last of the four rocks.
  EXPECT_EQ(vars().shotIndex, 8);
  EXPECT_EQ(vars().rockLoopIndex, 4);
}

// 16777216 is 2 to the 24th, where floats lie 2 apart, so 16777216 + 1 rounds to even and stays
// 16777216, while top 0 + 3 is exact.
TEST_F(Shots, SumIsRoundedToSinglePrecision) {
  aim(0, 16777216, 0, 1, 3);
  tmrFire_Timer(game);
  EXPECT_EQ(form().bullet[0].left, 16777216.0f);
  EXPECT_EQ(form().bullet[0].top, 3.0f);
}

struct Corner {
  const char* name;
  float x, y;
  bool hits;
};

// Shots that have flown out of all reason.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ShotCorner : public Shots, public ::testing::WithParamInterface<Corner> {};

// Rock 0 covers 1000 to 3000 across and down.
TEST_P(ShotCorner, HitsOnlyStrictlyInsideTheRock) {
  // Rock 0 spans 1000 to 3000 both ways and a hit needs left and top strictly inside, so 1000 and
  // 3000 miss and 1000.5 hits. NaN fails every comparison and infinity lies past the far edge, so
  // neither scores.
  putRock(0, 1000, 1000, 2000, 2000);
  park(0, GetParam().x, GetParam().y);
  tmrFire_Timer(game);
  EXPECT_EQ(form().Score.caption, GetParam().hits ? "10" : "0");
  EXPECT_EQ(form().rocks.caption, GetParam().hits ? "5" : "4");
}

// The Circle cases put the shot's 135-twip picture across an edge (900 + 135 = 1035, past 1000)
// and still miss, because only the shot's left and top point is tested.
INSTANTIATE_TEST_SUITE_P(Corners, ShotCorner,
                         ::testing::Values(Corner{"OnTheLeftEdge", 1000, 1500, false},
                                           Corner{"OnTheRightEdge", 3000, 1500, false},
                                           Corner{"OnTheTopEdge", 1500, 1000, false},
                                           Corner{"OnTheBottomEdge", 1500, 3000, false},
                                           Corner{"OnTheTopLeftCorner", 1000, 1000, false},
                                           Corner{"CircleOverlapsCornerOutside", 900, 1500, false},
                                           Corner{"CircleOverlapsCornerAbove", 1500, 900, false},
                                           Corner{"JustInsideTopLeft", 1000.5, 1000.5, true},
                                           Corner{"JustInsideBottomRight", 2999.5, 2999.5, true},
                                           Corner{"NotANumber", kNaN, 1500, false},
                                           Corner{"InfinitelyFarDown", 1500, kInf, false}),
                         CaseName());

TEST_F(Shots, HiddenRockIsNotHit) {
  putRock(0, 1000, 1000, 2000, 2000);
  rock(0).visible = false;
  park(0, 1500, 1500);
  tmrFire_Timer(game);
  EXPECT_EQ(form().Score.caption, "0");
}

// Rock 2 halves to 1132.5 by 1177.5, keeps its top and moves right by half its width (1000 +
// 1132.5 = 2132.5). The lower left quarter is appended as rock 4 at (1000, 2177.5). The shot moves
// to (1510, 1420) and is then carried on 100 steps. A split alone leaves Kills and Ghosts at 0.
TEST_F(Shots, HitKeepsTheUpperRightQuarterAndAddsTheLowerLeftAsANewElement) {
  putRock(2, 1000, 1000, 2265, 2355);
  aim(0, 1500, 1400, 10, 20);
  tmrFire_Timer(game);
  EXPECT_EQ(form().Score.caption, "10");
  EXPECT_EQ(form().rocks.caption, "5");
  ASSERT_EQ(form().rock.size(), 5u);
  EXPECT_TRUE(hasBox(rock(2), 2132.5f, 1000, 1132.5f, 1177.5f));
  EXPECT_TRUE(hasBox(rock(4), 1000, 2177.5f, 1132.5f, 1177.5f));
  EXPECT_TRUE(rock(2).visible);
  EXPECT_TRUE(rock(4).visible);
  // Carried 100 steps on from where the move put it.
  EXPECT_EQ(form().bullet[0].left, 1510.0f + 1000);
  EXPECT_EQ(form().bullet[0].top, 1420.0f + 2000);
  EXPECT_EQ(vars().shotStepX[0], 10.0f);
  EXPECT_EQ(form().Kills.caption, "0");
  EXPECT_EQ(form().Ghosts.caption, "0");
}

// Rock 0 covers 2500 to 4765 across and 8000 to 10355 down. After hit 1 its kept quarter still
// covers (4080, 8880). After hit 2 the kept quarter starts at 4198.75, but the new piece at
// (3632.5, 8588.75) covers the shot. Hit 3 halves that piece's 566.25 width to 283.125, which
// vaporises it for 110. A zero step carried on leaves the shot in place.
TEST_F(Shots, UnfiredShotScoresAtItsParkedPlaceOnEveryTickWhileAPieceCoversIt) {
  park(0, -50000, -50000);
  park(2, 4080, 8880);  // shot 2 where the window parks it
  putRock(0, 2500, 8000, 2265, 2355);
  std::vector<std::string> scores;
  for (int tick = 0; tick < 4; ++tick) {
    tmrFire_Timer(game);
    scores.push_back(form().Score.caption);
  }
  // The upper right quarter still covers the shot after the first hit; after the second the
  // new lower left piece (566.25 wide) covers it, and the third hit vaporises that.
  EXPECT_EQ(scores, (std::vector<std::string>{"10", "20", "130", "130"}));
  EXPECT_EQ(form().bullet[2].left, 4080.0f);
  EXPECT_EQ(form().bullet[2].top, 8880.0f);
  EXPECT_EQ(form().Kills.caption, "1");
  EXPECT_EQ(form().rocks.caption, "7");
}

// Rock 2 spans 1050 to 2050 and 900 to 1400, so the shot carried on to (1110, 1000) is inside it
// and is hit again in the same tick. That gives two hits of 10, two pieces (4 to 6), rock 2 halved
// to 500, the shot carried to 2110, and one sound per hit.
TEST_F(Shots, CarriedOnShotHitsALaterRockInTheSameTick) {
  putRock(0, 0, 0, 2265, 2355);
  putRock(2, 1050, 900, 1000, 500);
  aim(0, 100, 1000, 10, 0);  // moves to (110, 1000) in rock 0, carried on to (1110, 1000)
  tmrFire_Timer(game);
  EXPECT_EQ(form().Score.caption, "20");
  EXPECT_EQ(form().rocks.caption, "6");
  EXPECT_EQ(rock(2).width, 500.0f);
  EXPECT_EQ(form().bullet[0].left, 2110.0f);
  EXPECT_EQ(host.sounds, (std::vector<std::string>{"hit.wav", "hit.wav"}));
}

// Rock 0's lower left piece, rock 4 at (0, 1177.5), covers both shot 0's carried place (500, 1500)
// and shot 1 at (600, 2000). Only shot 1 hits it: rock 4 shrinks to 566.25 wide, and its own
// piece, rock 5, starts at 1177.5 + 588.75 = 1766.25.
TEST_F(Shots, NewPieceIsNotTestedAgainstTheShotThatMadeItButAgainstTheLaterShots) {
  putRock(0, 0, 0, 2265, 2355);
  // Shot 0 hits rock 0 and is carried to (500, 1500), inside the new lower left piece.
  aim(0, 500, 995, 0, 5);
  park(1, 600, 2000);  // also inside the new piece
  tmrFire_Timer(game);
  EXPECT_EQ(form().Score.caption, "20");
  EXPECT_EQ(form().rocks.caption, "6");
  EXPECT_TRUE(hasBox(rock(4), 566.25f, 1177.5f, 566.25f, 588.75f));
  EXPECT_TRUE(hasBox(rock(5), 0, 1766.25f, 566.25f, 588.75f));
}

// With levelPending set, shot 0 still moves 10 to the right, but the rock it sits in is not split
// or paid for, and no sound plays.
TEST_F(Shots, WhileALevelWaitsShotsMoveButHitNothing) {
  putRock(0, 1000, 1000, 2000, 2000);
  aim(0, 1500, 1500, 10, 0);
  vars().levelPending = kTrue;
  const Picture before = rock(0);
  tmrFire_Timer(game);
  EXPECT_EQ(form().bullet[0].left, 1510.0f);
  EXPECT_EQ(form().Score.caption, "0");
  EXPECT_EQ(form().rocks.caption, "4");
  EXPECT_TRUE(hasBox(rock(0), before.left, before.top, before.width, before.height));
  EXPECT_TRUE(host.sounds.empty());
  // The first shot's pass stopped at its first rock.
  EXPECT_EQ(vars().shotIndex, 0);
  EXPECT_EQ(vars().rockLoopIndex, 0);
}

struct Halving {
  float width;
  bool vaporised;
};

class HalvedWidth : public Shots, public ::testing::WithParamInterface<Halving> {};

// Rock 0 is w by 800 with shot 0 inside it, and both halves get w / 2. Below 300, both halves are
// hidden, Kills and Ghosts each rise by 1, and the hit pays 10 + 100 = 110. The rocks caption
// reaches 5 either way.
TEST_P(HalvedWidth, BelowThreeHundredVaporisesBothHalves) {
  const Halving& c = GetParam();
  putRock(0, 1000, 1000, c.width, 800);
  park(0, 1001, 1001);
  tmrFire_Timer(game);
  EXPECT_EQ(rock(0).width, c.width / 2);
  EXPECT_EQ(rock(4).width, c.width / 2);
  EXPECT_EQ(rock(0).visible, !c.vaporised);
  EXPECT_EQ(rock(4).visible, !c.vaporised);
  EXPECT_EQ(form().rocks.caption, "5");
  EXPECT_EQ(form().Score.caption, c.vaporised ? "110" : "10");
  EXPECT_EQ(form().Kills.caption, c.vaporised ? "1" : "0");
  EXPECT_EQ(form().Ghosts.caption, c.vaporised ? "1" : "0");
}

// 600 halves to exactly 300 and survives, while 599.99 halves to 299.995 and is vaporised. 2265,
// 1132.5 and 566.25 are the starting rock's widths through its splits.
INSTANTIATE_TEST_SUITE_P(Widths, HalvedWidth,
                         ::testing::Values(Halving{600, false}, Halving{599.99f, true},
                                           Halving{2265, false}, Halving{1132.5f, false},
                                           Halving{566.25f, true}, Halving{588.75f, true},
                                           Halving{10, true}));

struct WholeRock {
  const char* level;
  float width, height;
  const char* score;
};

class DestroyingAWholeRock : public Shots, public ::testing::WithParamInterface<WholeRock> {};

// A 2265-wide rock splits to 1132.5 (hit 1), then both halves split to 566.25 (hits 2 and 3). Each
// of those four then halves to 283.125, below 300, so hits 4 to 7 vaporise. Level 1 pays 7 x 10 +
// 4 x 100 = 470, level 2 pays twice that and level 3 three times. The seven pieces take the rocks
// caption from 4 to 11.
TEST_P(DestroyingAWholeRock, TakesSevenHitsForFourVaporisationsAnd470PointsALevel) {
  const WholeRock& c = GetParam();
  form().Level.caption = c.level;
  putRock(0, 1000, 1000, c.width, c.height);
  shootRock(0);
  EXPECT_EQ(rock(0).width, c.width / 2);
  EXPECT_EQ(rock(4).width, c.width / 2);
  EXPECT_EQ(shootEveryPiece() + 1, 7);
  EXPECT_EQ(form().Score.caption, c.score);
  EXPECT_EQ(form().rocks.caption, "11");
  EXPECT_EQ(form().Ghosts.caption, "4");
  EXPECT_EQ(form().Kills.caption, "4");
  EXPECT_EQ(form().Level.caption, c.level);
  EXPECT_EQ(rock(0).width, c.width / 8);
}

INSTANTIATE_TEST_SUITE_P(Levels, DestroyingAWholeRock,
                         ::testing::Values(WholeRock{"1", 2265, 2355, "470"},
                                           WholeRock{"2", 2355, 2265, "940"},
                                           WholeRock{"3", 2355, 2265, "1410"}));

// onSound records the score caption at the moment a sound is requested; it still reads 0, so the
// hit sound comes before the 10 is paid.
TEST_F(Shots, HitSoundIsRequestedBeforeAnythingIsPaid) {
  std::vector<std::string> scoreWhenSounding;
  host.onSound = [&] { scoreWhenSounding.push_back(form().Score.caption); };
  putRock(0, 1000, 1000, 2000, 2000);
  park(0, 1500, 1500);
  tmrFire_Timer(game);
  EXPECT_EQ(host.sounds, std::vector<std::string>{"hit.wav"});
  EXPECT_EQ(scoreWhenSounding, std::vector<std::string>{"0"});
}

// Rocks 30 and 29 are each small enough to vaporise on one hit. With Ghosts at 15, rock 30 is the
// sixteenth vaporisation: the game moves to level 2 with a 2000 bonus and the tick stops, so shot
// 1 never tests rock 29 and the indices stay at shot 0 and rock 30.
TEST_F(Shots, HitThatReachesTheQuotaEndsTheTick) {
  setRockCount(31);
  hideRocks();
  form().Ghosts.caption = "15";
  putRock(30, 1000, 1000, 566.25f, 588.75f);
  park(0, 1100, 1100);
  putRock(29, 10000, 1000, 566.25f, 588.75f);
  park(1, 10100, 1100);
  tmrFire_Timer(game);
  EXPECT_EQ(form().Level.caption, "2");
  EXPECT_EQ(form().Score.caption, "2110");  // 10 + 100 + the bonus of 2000, nothing more
  EXPECT_EQ(host.sounds, std::vector<std::string>{"hit.wav"});
  EXPECT_EQ(vars().levelPending, kTrue);
  EXPECT_EQ(vars().shotIndex, 0);
  EXPECT_EQ(vars().rockLoopIndex, 30);
}

using Level1 = GameTest;

// Shoots the first visible rock until the level leaves 1, counting each hit that changes Kills.
// Ghosts track the vaporisations until the sixteenth ends the level. Sixteen is four per starting
// rock, and 28 sounds is 4 x 7 hits.
TEST_F(Level1, ClearedOnTheSixteenthVaporisation) {
  int vaporisations = 0;
  while (form().Level.caption == "1") {
    const std::string ghosts = form().Ghosts.caption;
    const std::string kills = form().Kills.caption;
    std::size_t i = 0;
    while (!rock(i).visible) ++i;
    shootRock(i);
    if (form().Kills.caption != kills) {
      ++vaporisations;
      if (form().Level.caption == "1") {
        EXPECT_EQ(form().Ghosts.caption, std::to_string(vaporisations));
      } else {
        EXPECT_EQ(ghosts, "15");
      }
    }
  }
  EXPECT_EQ(vaporisations, 16);
  EXPECT_EQ(host.sounds.size(), 28u);
  EXPECT_EQ(form().Score.caption, "3880");  // 4 x 470, and 2000 for reaching level 2
  EXPECT_EQ(form().Kills.caption, "16");
  EXPECT_EQ(form().Ghosts.caption, "0");
  EXPECT_EQ(form().rocks.caption, "5");
  EXPECT_EQ(form().rock.size(), 5u);
  EXPECT_EQ(vars().levelPending, kTrue);
}

// Kills reach 16 + 5 x 4 = 36 after the five rocks of level 2 are cleared, and level 3 shows six
// rocks.
TEST_F(Level1, KillsKeepCountingAcrossLevelChanges) {
  shootEveryPiece();
  ASSERT_EQ(form().Level.caption, "2");
  vars().levelPending = kFalse;  // the player moves the mouse
  shootEveryPiece();
  EXPECT_EQ(form().Level.caption, "3");
  EXPECT_EQ(form().Kills.caption, "36");
  EXPECT_EQ(form().Score.caption, "11580");  // 3880 + 5 x 940 + 3000
  EXPECT_EQ(form().rocks.caption, "6");
}

using SilentShots = SilentGameTest;

// The silent game pays the same 470 for a whole rock at level 1 and requests no sound.
TEST_F(SilentShots, SameHitsAndScoresWithoutASound) {
  hideRocks();
  putRock(0, 1000, 1000, 2265, 2355);
  shootEveryPiece();
  EXPECT_EQ(form().Score.caption, "470");
  EXPECT_EQ(form().Kills.caption, "4");
  EXPECT_TRUE(host.sounds.empty());
}

}  // namespace
}  // namespace graviks::test
