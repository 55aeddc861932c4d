// SPDX-License-Identifier: MIT
// The ship test of the drift tick: a rock touching the ship ends the game with one summary box.
#include <string>
#include <vector>

#include "game/rocks/rocks.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

// The ship's square runs from 6840 to 7335 across and from 4080 to 4575 down. The rocks stand
// still: every slot is (0, 0).
class GameOver : public GameTest {
 protected:
  // Every rock is hidden and all 16 slots are zeroed, so only rocks that a test places can touch
  // the ship, and they stand still.
  void SetUp() override {
    hideRocks();
    for (int k = 0; k < 16; ++k) setSlot(k, 0, 0);
  }

  // Runs a drift tick; true when the program ended in it.
  bool tickEnds() {
    // FakeHost::endProgram throws ProgramEnded, so a caught throw means that the game ended within
    // this tick.
    try {
      MoveRocks_Timer(game);
    } catch (const ProgramEnded&) {
      return true;
    }
    return false;
  }
};

struct Touch {
  const char* name;
  float left, top;
  bool ends;
};

class RockNearTheShip : public GameOver, public ::testing::WithParamInterface<Touch> {};

// Rock 0 is 2265 wide and 2355 high. Only a real overlap ends the game: a rock at left 4575 ends
// at 4575 + 2265 = 6840, just touching the ship, and one at top 1725 ends at 4080.
TEST_P(RockNearTheShip, EndsTheGameOnlyWhenItOverlapsTheSquare) {
  putRock(0, GetParam().left, GetParam().top, 2265, 2355);
  EXPECT_EQ(tickEnds(), GetParam().ends);
  EXPECT_EQ(host.ended, GetParam().ends);
  EXPECT_EQ(host.boxes.size(), GetParam().ends ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Edges, RockNearTheShip,
                         ::testing::Values(Touch{"LeftEdgeOnTheShipsRight", 7335, 4000, false},
                                           Touch{"OneTwipFurtherLeft", 7334, 4000, true},
                                           Touch{"RightEdgeOnTheShipsLeft", 4575, 4000, false},
                                           Touch{"OneTwipFurtherRight", 4576, 4000, true},
                                           Touch{"TopOnTheShipsBottom", 7000, 4575, false},
                                           Touch{"OneTwipHigher", 7000, 4574, true},
                                           Touch{"BottomOnTheShipsTop", 7000, 1725, false},
                                           Touch{"OneTwipLower", 7000, 1726, true},
                                           Touch{"CornerToCorner", 7335, 4575, false},
                                           Touch{"CoveringTheShip", 6000, 3000, true}),
                         CaseName());

// The summary copies the captions' text as it stands, with nothing recomputed.
TEST_F(GameOver, SummaryShowsTheCaptionsAsTheyStand) {
  form().Level.caption = "3";
  form().Kills.caption = "25";
  form().Score.caption = "9600";
  putRock(0, 6000, 3000, 2265, 2355);
  ASSERT_TRUE(tickEnds());
  EXPECT_EQ(host.boxes, std::vector<std::string>{
                            "You got to Level 3, Destroying 25 rock. Creating a score of 9600!"});
}

TEST_F(GameOver, SummaryAtTheStartOfTheGame) {
  putRock(0, 6000, 3000, 2265, 2355);
  ASSERT_TRUE(tickEnds());
  EXPECT_EQ(host.boxes, std::vector<std::string>{
                            "You got to Level 1, Destroying 0 rock. Creating a score of 0!"});
}

// onBox records whether the program had ended when the box was shown. Rock 1's large slot would
// have moved it, so its unchanged place and driftIndex 0 show that the tick stopped at rock 0.
TEST_F(GameOver, ProgramEndsAfterTheBoxAndTheTickGoesNoFurther) {
  bool endedWhileBoxShown = true;
  host.onBox = [&] { endedWhileBoxShown = host.ended; };
  putRock(0, 6000, 3000, 2265, 2355);
  putRock(1, 1000, 1000, 2000, 2000);
  setSlot(1, 20000, 20000);
  ASSERT_TRUE(tickEnds());
  EXPECT_FALSE(endedWhileBoxShown);
  EXPECT_TRUE(hasBox(rock(1), 1000, 1000, 2000, 2000));
  EXPECT_EQ(vars().driftIndex, 0);
}

// The move takes rock 0 from 7345 to 7325, 10 twips inside the ship's right edge at 7335, so the
// overlap is tested on the moved place.
TEST_F(GameOver, RockDriftingOntoTheShipIsTestedAfterItsMove) {
  putRock(0, 7345, 4000, 2000, 2000);
  setSlot(0, -40000, 0);  // 20 left: from 10 twips clear to 10 twips over
  EXPECT_TRUE(tickEnds());
}

TEST_F(GameOver, HiddenRocksNeverEndTheGame) {
  putRock(0, 6000, 3000, 2265, 2355);
  rock(0).visible = false;
  EXPECT_FALSE(tickEnds());
  EXPECT_TRUE(host.boxes.empty());
}

// With a level waiting, rock 1 sits over the ship yet is ignored; once the flag is cleared, the
// same field ends the game.
TEST_F(GameOver, OnlyRockZeroIsTestedWhileALevelWaits) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 6000, 3000, 2265, 2355);
  vars().levelPending = kTrue;
  EXPECT_FALSE(tickEnds());
  vars().levelPending = kFalse;
  EXPECT_TRUE(tickEnds());
}

TEST_F(GameOver, RockZeroStillEndsTheGameWhileALevelWaits) {
  putRock(0, 6000, 3000, 2265, 2355);
  vars().levelPending = kTrue;
  EXPECT_TRUE(tickEnds());
}

}  // namespace
}  // namespace graviks::test
