// SPDX-License-Identifier: MIT
// Planning a flight and flying it, one ship tick at a time.
#include "game/flight/flight.h"

#include <cmath>
#include <vector>

#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

// Each test starts after one ship tick, so the aim line is already anchored; the ship's square is
// 495 wide from (6840, 4080), so its centre is 6840 + 247.5 = 7087.5 across and 4080 + 247.5 =
// 4327.5 down.
class Flight : public GameTest {
 protected:
  // The first ship tick puts the aim line's start on the ship's centre (7087.5, 4327.5).
  void SetUp() override { Timer1_Timer(game); }
};

// stepX and stepY are the expected step: 100 twips along (dx, dy), so (300, 400), 500 long, gives
// (60, 80).
struct StepCase {
  const char* name;
  float dx, dy;  // target relative to the ship's centre
  double stepX, stepY;
};

class FlightStep : public Flight, public ::testing::WithParamInterface<StepCase> {};

// The target is stored as given, and the step's length is 100 whatever the target's distance.
TEST_P(FlightStep, IsOneHundredTwipsTowardsTheTarget) {
  const StepCase& c = GetParam();
  const float x = 7087.5f + c.dx;
  const float y = 4327.5f + c.dy;
  FlightPath(game, x, y);
  EXPECT_EQ(vars().flightTargetX, x);
  EXPECT_EQ(vars().flightTargetY, y);
  EXPECT_NEAR(vars().flightStepX, c.stepX, 1e-9);
  EXPECT_NEAR(vars().flightStepY, c.stepY, 1e-9);
  EXPECT_NEAR(std::hypot(vars().flightStepX, vars().flightStepY), 100, 1e-9);
}

// A target with no offset across (straight above, straight below or on the centre) expects the
// rightward step (100, 0), not one along the vertical.
INSTANTIATE_TEST_SUITE_P(Targets, FlightStep,
                         ::testing::Values(StepCase{"RightAndDown", 300, 400, 60, 80},
                                           StepCase{"LeftAndUp", -300, -400, -60, -80},
                                           StepCase{"RightAndUp", 300, -400, 60, -80},
                                           StepCase{"StraightRight", 1000, 0, 100, 0},
                                           StepCase{"StraightRightFar", 1e6f, 0, 100, 0},
                                           StepCase{"StraightLeft", -1000, 0, -100, 0},
                                           StepCase{"StraightAbove", 0, -1000, 100, 0},
                                           StepCase{"StraightBelow", 0, 1000, 100, 0},
                                           StepCase{"OnTheCentre", 0, 0, 100, 0}),
                         CaseName());

// These two cases are compared exactly rather than within a tolerance.
TEST_F(Flight, TargetStraightRightOrOnTheCentreGivesAnExactStep) {
  FlightPath(game, 7087.5f, 4327.5f);
  EXPECT_EQ(vars().flightStepX, 100);
  EXPECT_EQ(vars().flightStepY, 0);
  FlightPath(game, 8087.5f, 4327.5f);
  EXPECT_EQ(vars().flightStepX, 100);
  EXPECT_EQ(vars().flightStepY, 0);
}

// (3, 4) and (3000, 4000) lie in one direction, and their steps must match bit for bit, so the
// step depends only on the direction.
TEST_F(Flight, NearAndFarTargetsInOneDirectionGiveTheSameStep) {
  FlightPath(game, 7087.5f + 3, 4327.5f + 4);
  const double nearX = vars().flightStepX;
  const double nearY = vars().flightStepY;
  FlightPath(game, 7087.5f + 3000, 4327.5f + 4000);
  EXPECT_EQ(vars().flightStepX, nearX);
  EXPECT_EQ(vars().flightStepY, nearY);
}

// The step (100, 0) is left set, but the target lies inside the ship's square, so 20 ticks leave
// it unmoved.
TEST_F(Flight, TargetOnTheCentreLeavesTheShipWhereItIs) {
  FlightPath(game, 7087.5f, 4327.5f - 3000);  // straight above: step (100, 0)
  FlightPath(game, 7087.5f, 4327.5f);
  for (int i = 0; i < 20; ++i) Timer1_Timer(game);
  EXPECT_TRUE(hasBox(form().Shape1, 6840, 4080, 495, 495));
}

// At left 7540 the square ends at 8035, short of 8087.5, so the ship moves again; at 7640 it ends
// at 8135 and covers the target, so the last two ticks keep 7640.
TEST_F(Flight, StraightRightTakesEightStepsAndStopsWithTheTargetInsideTheShip) {
  FlightPath(game, 8087.5f, 4327.5f);
  std::vector<float> lefts;
  for (int i = 0; i < 10; ++i) {
    Timer1_Timer(game);
    lefts.push_back(form().Shape1.left);
    EXPECT_EQ(form().Shape1.top, 4080.0f);
  }
  EXPECT_EQ(lefts,
            (std::vector<float>{6940, 7040, 7140, 7240, 7340, 7440, 7540, 7640, 7640, 7640}));
}

TEST_F(Flight, DiagonalFlightGoesOnAlongTheAxisStillOutside) {
  FlightPath(game, 10087.5f, 5327.5f);
  EXPECT_NEAR(vars().flightStepX, 94.86832980505137, 1e-9);
  EXPECT_NEAR(vars().flightStepY, 31.622776601683793, 1e-9);
  int across = 0;
  int down = 0;
  for (int i = 0; i < 40; ++i) {
    const Shape before = form().Shape1;
    Timer1_Timer(game);
    if (form().Shape1.left != before.left) ++across;
    if (form().Shape1.top != before.top) {
      ++down;
      EXPECT_EQ(across, down) << "the ship moves down only while it also moves across";
    }
  }
  EXPECT_EQ(down, 24);
  EXPECT_EQ(across, 30);
  EXPECT_NEAR(form().Shape1.top, 4838.94, 0.01);
  EXPECT_NEAR(form().Shape1.left, 9686.04, 0.02);
}

struct EdgeCase {
  const char* name;
  double targetX, targetY;
  bool movesAcross, movesDown;
};

class TargetOnTheShip : public Flight, public ::testing::WithParamInterface<EdgeCase> {};

// The step is written directly as (50, 50), so each axis moves by 50 or not at all, whichever side
// of the square the target lies.
TEST_P(TargetOnTheShip, EdgesCountAsInside) {
  const EdgeCase& c = GetParam();
  vars().flightTargetX = c.targetX;
  vars().flightTargetY = c.targetY;
  vars().flightStepX = 50;
  vars().flightStepY = 50;
  Timer1_Timer(game);
  EXPECT_EQ(form().Shape1.left, c.movesAcross ? 6890.0f : 6840.0f);
  EXPECT_EQ(form().Shape1.top, c.movesDown ? 4130.0f : 4080.0f);
}

// The ship's square runs from 6840 to 7335 across and from 4080 to 4575 down.
INSTANTIATE_TEST_SUITE_P(
    Edges, TargetOnTheShip,
    ::testing::Values(EdgeCase{"LeftEdge", 6840, 4327.5, false, false},
                      EdgeCase{"RightEdge", 7335, 4327.5, false, false},
                      EdgeCase{"TopEdge", 7087.5, 4080, false, false},
                      EdgeCase{"BottomEdge", 7087.5, 4575, false, false},
                      EdgeCase{"Corner", 7335, 4575, false, false},
                      EdgeCase{"PastTheLeftEdge", 6839.5, 4327.5, true, false},
                      EdgeCase{"PastTheRightEdge", 7335.5, 4327.5, true, false},
                      EdgeCase{"AboveTheTopEdge", 7087.5, 4079.5, false, true},
                      EdgeCase{"BelowTheBottomEdge", 7087.5, 4575.5, false, true},
                      EdgeCase{"PastBoth", 8000, 5000, true, true}),
    CaseName());

// Ticks alone, with no flight order, never move the ship.
TEST(ShipAtRest, DoesNotMoveBeforeTheFirstFlightOrder) {
  LoadedGame g;
  for (int i = 0; i < 100; ++i) Timer1_Timer(g.game);
  EXPECT_TRUE(hasBox(g.game.form.Shape1, 6840, 4080, 495, 495));
}

// d is about 607.55, so the new end comes out near (6337.56, 4318.24).
TEST(ShipAtRest, FirstTickReanchorsTheInitialStrokeAndAimsItAtItsOwnEnd) {
  LoadedGame g;
  Timer1_Timer(g.game);
  const Line& l = g.game.form.Line1;
  EXPECT_EQ(l.x1, 7087.5f);
  EXPECT_EQ(l.y1, 4327.5f);
  // Aimed at the old end (6480, 4320): 750 long, slightly upwards to the left.
  const double d = std::hypot(6480 - 7087.5, 4320 - 4327.5);
  EXPECT_NEAR(l.x2, 7087.5 - 750 * 607.5 / d, 1e-3);
  EXPECT_NEAR(l.y2, 4327.5 - 750 * 7.5 / d, 1e-3);
}

// The start is worked out in double and then rounded to float, as the game stores it, so it is
// compared exactly.
TEST_F(Flight, AimLineStartsOnTheShipsCentreAfterEveryTick) {
  FlightPath(game, 2000, 9000);
  for (int i = 0; i < 60; ++i) {
    Timer1_Timer(game);
    const Shape& s = form().Shape1;
    const Line& l = form().Line1;
    ASSERT_EQ(l.x1, static_cast<float>(s.width * 0.5 + s.left)) << i;
    ASSERT_EQ(l.y1, static_cast<float>(s.height * 0.5 + s.top)) << i;
    ASSERT_NEAR(std::hypot(l.x2 - l.x1, l.y2 - l.y1), 750, 0.01) << i;
  }
}

// 12912.5 twips at 100 a tick takes about 130 ticks, so 200 ticks are enough to bring the target
// inside the square.
TEST_F(Flight, ShipIsNotKeptInsideTheWindow) {
  FlightPath(game, 20000, 4327.5f);
  for (int i = 0; i < 200; ++i) Timer1_Timer(game);
  EXPECT_LE(form().Shape1.left, 20000.0f);
  EXPECT_GE(form().Shape1.left + form().Shape1.width, 20000.0f);
}

// A waiting level does not stop the ship: one tick still moves it 100 twips.
TEST_F(Flight, ShipKeepsFlyingWhileALevelWaits) {
  vars().levelPending = kTrue;
  FlightPath(game, 8087.5f, 4327.5f);
  Timer1_Timer(game);
  EXPECT_EQ(form().Shape1.left, 6940.0f);
}

}  // namespace
}  // namespace graviks::test
