// SPDX-License-Identifier: MIT
// Levels past 4090: the rock array grows beyond 32767 elements and every index still works.
#include <string>

#include "game/rocks/rocks.h"
#include "game/state/counters.h"
#include "game/state/overlap.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

class BigLevel : public GameTest {
 protected:
  void expectArrayMatchesCaption() {
    EXPECT_EQ(static_cast<double>(form().rock.size()), number(form().rocks));
  }
};

TEST_F(BigLevel, HitsCreateElementsPastTheSixteenBitRangeAndTheLevelChangeTrimsThem) {
  // Level 4093 needs 4 x 4096 = 16384 vaporisations; two are missing.
  setRockCount(32767);
  hideRocks();
  form().Level.caption = "4093";
  form().Ghosts.caption = "16382";
  form().Score.caption = "0";
  putRock(32766, 1000, 1000, 1132.5f, 1177.5f);

  shootRock(32766);  // halved: the new piece is element 32767
  EXPECT_EQ(form().rocks.caption, "32768");
  ASSERT_EQ(form().rock.size(), 32768u);
  EXPECT_TRUE(hasBox(rock(32767), 1000, 1588.75f, 566.25f, 588.75f));
  EXPECT_TRUE(rock(32767).visible);

  shootRock(32767);  // vaporised: element 32768 is created hidden
  EXPECT_EQ(form().rocks.caption, "32769");
  ASSERT_EQ(form().rock.size(), 32769u);
  EXPECT_FALSE(rock(32768).visible);
  EXPECT_EQ(form().Ghosts.caption, "16383");
  EXPECT_EQ(form().Level.caption, "4093");

  // A visible piece above index 32767 is found and hit, and its vaporisation ends the level.
  putRock(32768, 5000, 1000, 566.25f, 588.75f);
  shootRock(32768);
  EXPECT_EQ(form().Kills.caption, "2");
  EXPECT_EQ(form().Level.caption, "4094");
  EXPECT_EQ(form().Ghosts.caption, "0");
  EXPECT_EQ(form().rocks.caption, "4097");
  expectArrayMatchesCaption();
  // 3 hits and 2 vaporisations at level 4093, then the bonus for level 4094.
  EXPECT_EQ(form().Score.caption, std::to_string(3 * 10 * 4093 + 2 * 100 * 4093 + 4094 * 1000));
  for (const Picture& r : form().rock) {
    EXPECT_TRUE(r.visible);
    EXPECT_EQ(r.width, 2355.0f);
    EXPECT_EQ(r.height, 2265.0f);
    EXPECT_FALSE(overlaps(form().Shape1, r));
  }
}

TEST_F(BigLevel, DriftTickReachesRocksPastTheSixteenBitRange) {
  setRockCount(40000);
  hideRocks();
  for (int k = 0; k < 16; ++k) setSlot(k, 1000.0 * (k + 1), 0);  // slot k: 1000 (k + 1)
  // 30 visible rocks in a row, the last ten far up the array; rocks 39998 and 39999 overlap.
  for (std::size_t n = 0; n < 30; ++n) {
    const std::size_t i = n < 20 ? n : 39990 + n - 20;
    putRock(i, static_cast<float>(300 * n), 200, 200, 100);
  }
  rock(39998).width = 400;
  LoadedGame pairs;
  pairs.game.form = form();
  pairs.game.vars = vars();
  MoveRocks_Timer(game);
  moveRocksComparingAllPairs(pairs.game);
  EXPECT_EQ(stateText(game), stateText(pairs.game));
  // Rock 39998, the 29th visible rock, drifts with slot 12 and turns it away from rock 39999,
  // which lies further on; rock 39999 drifts with slot 13, which turns away from 39998.
  EXPECT_EQ(rock(39998).left, 8400.0f + 32.5f);
  EXPECT_EQ(vars().driftTableA[12], -13000);
  EXPECT_EQ(rock(39999).left, 8700.0f + 70);
  EXPECT_EQ(vars().driftTableA[13], 14000);
  EXPECT_EQ(vars().driftIndex, 14);
}

}  // namespace
}  // namespace graviks::test
