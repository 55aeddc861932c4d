// SPDX-License-Identifier: MIT
// The drift tick: every visible rock moves one step of its drift slot and bounces off the edges.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "game/rocks/rocks.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

// Outer size 13860 x 9630: rocks bounce off the bottom at 8630 and off the right at 13860.
class Drift : public GameTest {
 protected:
  // Every rock of the loaded game starts hidden, so only the rocks a test places with putRock take
  // part.
  void SetUp() override { hideRocks(); }
};

// Each step is the slot value divided by the rock's own width or height, worked in double and then
// stored as float. For example, 50000 / 2265 is about 22.075, so left goes from 1000 to about
// 1022.075. The slots keep their values when no edge is reached.
TEST_F(Drift, OneStepIsTheSlotDividedByTheRocksOwnSize) {
  putRock(0, 1000, 1000, 2265, 2355);
  setSlot(0, 50000, 111803.40);
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, static_cast<float>(1000 + 50000 / 2265.0));
  EXPECT_EQ(rock(0).top, static_cast<float>(1000 + 111803.40 / 2355.0));
  EXPECT_NEAR(rock(0).left, 1022.075, 0.001);
  EXPECT_NEAR(rock(0).top, 1047.475, 0.001);
  EXPECT_EQ(vars().driftTableA[0], 50000);
  EXPECT_EQ(vars().driftTableB[0], 111803.40);
}

// Halving the size doubles the step: 50000 / 1132.5 is about 44.15 across.
TEST_F(Drift, HalvedPieceDriftsTwiceAsFar) {
  putRock(0, 1000, 1000, 1132.5f, 1177.5f);
  setSlot(0, 50000, 111803.40);
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, static_cast<float>(1000 + 50000 / 1132.5));
  EXPECT_EQ(rock(0).top, static_cast<float>(1000 + 111803.40 / 1177.5));
}

// Top 10 minus 50 would be -40, so the rock is set to exactly 0 and the B entry changes sign. The
// next tick then moves it 50 down.
TEST_F(Drift, TopEdgePutsTheRockAtZeroAndTurnsItDownwards) {
  putRock(0, 1000, 10, 2000, 2000);
  setSlot(0, 0, -100000);  // 50 up per tick
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).top, 0.0f);
  EXPECT_EQ(vars().driftTableB[0], 100000);
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).top, 50.0f);
}

// Left 10 minus 25 would be -15, so the rock is put at 0 and the A entry turns positive.
TEST_F(Drift, LeftEdgePutsTheRockAtZeroAndTurnsItRight) {
  putRock(0, 10, 1000, 2000, 2000);
  setSlot(0, -50000, 0);  // 25 left per tick
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, 0.0f);
  EXPECT_EQ(vars().driftTableA[0], 50000);
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, 25.0f);
}

// 6600 + 50 puts the bottom at 8650, past 9630 - 1000 = 8630. The top is set to 8630 - 2000 = 6630
// and B turns negative.
TEST_F(Drift, BottomEdgeLiesAThousandTwipsAboveTheOuterHeight) {
  putRock(0, 1000, 6600, 2000, 2000);
  setSlot(0, 0, 100000);  // 50 down: bottom 8650 passes 8630
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).top, 6630.0f);
  EXPECT_EQ(vars().driftTableB[0], -100000);
}

// 11850 + 25 puts the right edge at 13875, past the outer width 13860. Left is set to 13860 - 2000
// = 11860 and A turns negative.
TEST_F(Drift, RightEdgeIsTheOuterWidth) {
  putRock(0, 11850, 1000, 2000, 2000);
  setSlot(0, 50000, 0);  // 25 right: right edge 13875 passes 13860
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, 11860.0f);
  EXPECT_EQ(vars().driftTableA[0], -50000);
}

// The outer size is read on each tick. At 20000 x 12000 the rock moves freely to 11875, 6650.
// After shrinking to 13000 x 8000, left becomes 13000 - 2000 = 11000 and top becomes 8000 - 1000 -
// 2000 = 5000.
TEST_F(Drift, EdgesFollowTheOuterSizeAsItIsNow) {
  putRock(0, 11850, 6600, 2000, 2000);
  setSlot(0, 50000, 100000);
  host.outer = {20000, 12000};
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, 11875.0f);
  EXPECT_EQ(rock(0).top, 6650.0f);
  host.outer = {13000, 8000};
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, 11000.0f);
  EXPECT_EQ(rock(0).top, 5000.0f);
}

// A start position and slot chosen so that one step ends exactly on an edge, with the position
// expected afterwards.
struct ExactEdge {
  const char* name;
  float left, top;
  double a, b;
  float endLeft, endTop;
};

class RockLandingOnAnEdge : public Drift, public ::testing::WithParamInterface<ExactEdge> {};

// The edge tests are strict: top 50 minus 50 lands on 0 without bouncing, so both the position and
// the slot signs are kept.
TEST_P(RockLandingOnAnEdge, DoesNotBounce) {
  const ExactEdge& c = GetParam();
  putRock(0, c.left, c.top, 2000, 2000);
  setSlot(0, c.a, c.b);
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, c.endLeft);
  EXPECT_EQ(rock(0).top, c.endTop);
  EXPECT_EQ(vars().driftTableA[0], c.a);
  EXPECT_EQ(vars().driftTableB[0], c.b);
}

INSTANTIATE_TEST_SUITE_P(Edges, RockLandingOnAnEdge,
                         ::testing::Values(ExactEdge{"Top", 1000, 50, 0, -100000, 1000, 0},
                                           ExactEdge{"Left", 25, 1000, -50000, 0, 0, 1000},
                                           ExactEdge{"Bottom", 1000, 6580, 0, 100000, 1000, 6630},
                                           ExactEdge{"Right", 11835, 1000, 50000, 0, 11860, 1000}),
                         CaseName());

// First the top: 10 - 20 is below 0, so the top is set to 0 and B turns positive. Then the bottom:
// 9000 is past 8630, so the top becomes -370 and B turns back. The slot ends unchanged.
TEST_F(Drift, RockTallerThanTheFieldBouncesOffTopThenBottomInOneTick) {
  putRock(0, 1000, 10, 2000, 9000);
  setSlot(0, 0, -180000);  // 20 up
  MoveRocks_Timer(game);
  // Top first (to 0), then bottom: 9000 > 8630, so the top goes to 8630 - 9000.
  EXPECT_EQ(rock(0).top, -370.0f);
  EXPECT_EQ(vars().driftTableB[0], -180000);
}

// The same happens across: left goes to 0, then 14000 is wider than 13860, so left becomes 13860 -
// 14000 = -140. A is turned twice and ends as it was.
TEST_F(Drift, RockWiderThanTheFieldBouncesOffLeftThenRightInOneTick) {
  putRock(0, 10, 1000, 14000, 2000);
  setSlot(0, -280000, 0);  // 20 left
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).left, -140.0f);
  EXPECT_EQ(vars().driftTableA[0], -280000);
}

// Hidden rock 1 neither moves nor uses a slot. Rock 2, the second visible rock, takes slot 1 and
// moves 20 each way.
TEST_F(Drift, HiddenRocksDoNotMoveAndTakeNoSlot) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 1000, 5000, 2000, 2000);
  rock(1).visible = false;
  putRock(2, 10000, 1000, 2000, 2000);
  setSlot(0, 20000, 20000);  // 10 per tick
  setSlot(1, 40000, 40000);  // 20 per tick
  MoveRocks_Timer(game);
  EXPECT_TRUE(hasBox(rock(0), 1010, 1010, 2000, 2000));
  EXPECT_TRUE(hasBox(rock(1), 1000, 5000, 2000, 2000));
  EXPECT_TRUE(hasBox(rock(2), 10020, 1020, 2000, 2000));
}

// There are only 16 slots, so the 17th visible rock reuses slot 0. Rock 0 has already turned that
// slot earlier in the same tick, so rock 16 moves 10 down, not up.
TEST_F(Drift, SeventeenthVisibleRockSharesSlotZeroAndSeesItsBounce) {
  // 17 small rocks in a row, clear of each other and of the ship; rock 0 at the top edge.
  setRockCount(17);
  // The rocks are 500 apart and 100 wide, so none overlap and no bounce between rocks changes a
  // slot.
  for (std::size_t i = 0; i < 17; ++i) {
    putRock(i, static_cast<float>(200 + 500 * i), 2000, 100, 100);
  }
  rock(0).top = 5;
  for (int k = 0; k < 16; ++k) setSlot(k, 0, 0);
  setSlot(0, 0, -1000);  // 10 up per tick for a 100-high rock
  MoveRocks_Timer(game);
  EXPECT_EQ(rock(0).top, 0.0f);
  EXPECT_EQ(vars().driftTableB[0], 1000);
  // Rock 16 already drifts down with the turned slot.
  EXPECT_EQ(rock(16).top, 2010.0f);
  for (std::size_t i = 1; i < 16; ++i) EXPECT_EQ(rock(i).top, 2000.0f) << i;
}

// The slot advances once for each visible rock and wraps at 16. driftIndex keeps the next slot
// after the tick: 19 visible rocks gives 19 mod 16 = 3.
TEST_F(Drift, SlotsAreTakenInTheOrderOfTheVisibleRocks) {
  setRockCount(20);
  for (std::size_t i = 0; i < 20; ++i)
    putRock(i, static_cast<float>(200 + 600 * i), 1000, 100, 100);
  rock(3).visible = false;
  for (int k = 0; k < 16; ++k) setSlot(k, 100.0 * (k + 1), 0);  // slot k: k + 1 twips across
  MoveRocks_Timer(game);
  // Visible rocks 0 1 2 4 5 ... 19 take slots 0 1 2 3 4 ... 15 0 1 2.
  std::size_t slot = 0;
  for (std::size_t i = 0; i < 20; ++i) {
    if (i == 3) continue;
    // Slot k moves a 100-wide rock 100 * (k + 1) / 100 = k + 1 twips.
    EXPECT_EQ(rock(i).left, static_cast<float>(200 + 600 * i + slot + 1)) << i;
    slot = (slot + 1) % 16;
  }
  EXPECT_EQ(vars().driftIndex, 3);
}

// While levelPending is true, rock 0 alone takes its step; rocks 1 and 2 stay put even though
// slots are set.
TEST_F(Drift, OnlyRockZeroMovesWhileALevelWaits) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 1000, 5000, 2000, 2000);
  putRock(2, 10000, 1000, 2000, 2000);
  setSlot(0, 20000, 20000);
  setSlot(1, 20000, 20000);
  vars().levelPending = kTrue;
  MoveRocks_Timer(game);
  EXPECT_TRUE(hasBox(rock(0), 1010, 1010, 2000, 2000));
  EXPECT_TRUE(hasBox(rock(1), 1000, 5000, 2000, 2000));
  EXPECT_TRUE(hasBox(rock(2), 10000, 1000, 2000, 2000));
}

// With a level pending and rock 0 hidden, the tick leaves every part of the state text unchanged.
TEST_F(Drift, NothingMovesWhileALevelWaitsAndRockZeroIsHidden) {
  putRock(1, 1000, 5000, 2000, 2000);
  vars().levelPending = kTrue;
  const std::string before = stateText(game);
  MoveRocks_Timer(game);
  EXPECT_EQ(stateText(game), before);
}

// The reference is a freshly loaded game with no rocks, a count caption of "0" and driftIndex 0.
// The tick must therefore reset the index from 7 to 0 and change nothing else.
TEST_F(Drift, EmptyFieldChangesNothingButTheSlotIndex) {
  setRockCount(0);
  vars().driftIndex = 7;
  MoveRocks_Timer(game);
  LoadedGame reference;
  reference.game.form.rock.clear();
  reference.game.form.rocks.caption = "0";
  reference.game.vars.driftIndex = 0;
  EXPECT_EQ(stateText(game), stateText(reference.game));
}

// Large fields find overlapping rocks another way; the rocks must move and turn exactly as they
// do when every rock is compared with every other.
class LargeField : public ::testing::TestWithParam<int> {};

// A given seed always yields the same field, so two games scattered with the same seed start
// identical. Each rock draws from the engine in a fixed order: its place, its visibility, its kind
// and, for the default kind, two more draws for its size.
void scatter(Game& game, int seed, std::size_t count) {
  std::mt19937 engine(static_cast<std::mt19937::result_type>(seed));
  std::uniform_real_distribution<float> place(-3000, 17000);
  std::uniform_int_distribution<int> kind(0, 19);
  Form1& f = game.form;
  f.rock.assign(count, newRockElement());
  f.rocks.caption = std::to_string(count);
  // The ship is moved far off the field so that no rock reaches it.
  f.Shape1.left = -100000;  // out of the way: no game over
  for (Picture& r : f.rock) {
    r.left = place(engine);
    r.top = place(engine) * 0.6f;
    r.visible = kind(engine) != 0;
    switch (kind(engine)) {
      case 0:  // exactly on a neighbour's edge, if one
        // The left edge is snapped to a multiple of 100 with a size of 1000, so some rocks meet a
        // neighbour exactly on an edge.
        r.left = std::floor(r.left / 100) * 100;
        r.width = 1000;
        r.height = 1000;
        break;
      case 1:
        r.width = 283.125f;
        r.height = 294.375f;
        break;
      case 2:
        r.width = 30000;  // wider than the field
        break;
      default:
        r.width = kind(engine) < 10 ? 2265 : 1132.5f;
        r.height = kind(engine) < 10 ? 2355 : 588.75f;
    }
  }
}

// Both games step 30 ticks, one through MoveRocks_Timer and one through
// moveRocksComparingAllPairs. ASSERT stops at the first tick whose state texts differ.
TEST_P(LargeField, TurnsTheSlotsExactlyAsComparingAllPairs) {
  LoadedGame grid;
  LoadedGame pairs;
  scatter(grid.game, GetParam(), 400);
  scatter(pairs.game, GetParam(), 400);
  for (int tick = 0; tick < 30; ++tick) {
    MoveRocks_Timer(grid.game);
    moveRocksComparingAllPairs(pairs.game);
    ASSERT_EQ(stateText(grid.game), stateText(pairs.game)) << "tick " << tick;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LargeField, ::testing::Values(1, 2, 3, 4));

// Rocks 3, 5, 7, 9 and 11 are forced visible after scattering. They get an infinite width, a NaN
// left edge, a negative width and extreme positions, and both methods must still agree tick by
// tick.
TEST(LargeFieldEdges, NonFiniteAndNegativeSizesAreComparedLikeAnyOther) {
  LoadedGame grid;
  LoadedGame pairs;
  for (Game* g : {&grid.game, &pairs.game}) {
    scatter(*g, 9, 60);
    g->form.rock[3].width = std::numeric_limits<float>::infinity();
    g->form.rock[5].left = std::numeric_limits<float>::quiet_NaN();
    g->form.rock[7].width = -500;
    g->form.rock[9].left = 1e30f;
    g->form.rock[11].top = -1e30f;
    for (std::size_t i : {3u, 5u, 7u, 9u, 11u}) g->form.rock[i].visible = true;
  }
  for (int tick = 0; tick < 5; ++tick) {
    MoveRocks_Timer(grid.game);
    moveRocksComparingAllPairs(pairs.game);
    ASSERT_EQ(stateText(grid.game), stateText(pairs.game)) << "tick " << tick;
  }
}

// Rock 30's corner is at -1e6, but its infinite width spans the whole row. The grid must still
// compare it with all 30 small rocks, just as the all-pairs method does.
TEST(LargeFieldEdges, RockOfInfiniteWidthFarToTheLeftStillOverlapsTheRow) {
  LoadedGame grid;
  LoadedGame pairs;
  for (Game* g : {&grid.game, &pairs.game}) {
    Form1& f = g->form;
    f.rock.assign(31, newRockElement());
    f.rocks.caption = "31";
    for (std::size_t i = 0; i < 30; ++i) {
      f.rock[i] = {{static_cast<float>(300 * i), 200, 100, 100}, true};
    }
    // Its corner lies far to the left, but it reaches over the whole row of small rocks.
    f.rock[30] = {{-1e6f, 150, std::numeric_limits<float>::infinity(), 100}, true};
    for (std::size_t k = 0; k < 16; ++k) {
      // A slot value of 1 moves a 100-wide rock 0.01 twips per tick, so no rock reaches an edge.
      g->vars.driftTableA[k] = 1;  // a hundredth of a twip a tick
      g->vars.driftTableB[k] = 1;
    }
  }
  MoveRocks_Timer(grid.game);
  moveRocksComparingAllPairs(pairs.game);
  EXPECT_EQ(stateText(grid.game), stateText(pairs.game));
}

}  // namespace
}  // namespace graviks::test
