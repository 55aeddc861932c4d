// SPDX-License-Identifier: MIT
// The aim line: re-anchored on the ship and aimed 750 twips at the pointer by every window move.
#include <cmath>
#include <string>

#include "game/aim/aim_line.h"
#include "game/orders/routing.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

using AimLine = GameTest;

// Converts the end points to double before subtracting, so the 750-twip length is checked on the
// true distance between the line's ends.
double length(const Line& l) {
  return std::hypot(static_cast<double>(l.x2) - l.x1, static_cast<double>(l.y2) - l.y1);
}

// The ship's centre is (7087.5, 4327.5) and the pointer is at the same height, so the line runs
// straight right: 7087.5 + 750 = 7837.5.
TEST_F(AimLine, FirstMoveAnchorsOnTheShipsCentreAndAimsRight) {
  Form_MouseMove(game, 0, 0, 9000, 4327.5f);
  const Line& l = form().Line1;
  EXPECT_EQ(l.x1, 7087.5f);
  EXPECT_EQ(l.y1, 4327.5f);
  EXPECT_EQ(l.x2, 7837.5f);
  EXPECT_EQ(l.y2, 4327.5f);
}

TEST_F(AimLine, TargetToTheLeftAtTheSameHeight) {
  Form_MouseMove(game, 0, 0, 5000, 4327.5f);
  EXPECT_EQ(form().Line1.x2, 7087.5f - 750);
  EXPECT_EQ(form().Line1.y2, 4327.5f);
}

// The pointer is (60, 80) from the centre, 100 away, so both parts are scaled by 750 / 100 = 7.5,
// giving 450 across and 600 down.
TEST_F(AimLine, PointerCloseByIsOvershotToTheFullLength) {
  // 100 twips from the centre, 60 across and 80 down.
  Form_MouseMove(game, 0, 0, 7147.5f, 4407.5f);
  const Line& l = form().Line1;
  EXPECT_NEAR(length(l), 750, 1e-3);
  EXPECT_NEAR(l.x2, 7087.5 + 450, 1e-3);
  EXPECT_NEAR(l.y2, 4327.5 + 600, 1e-3);
}

// The pointer is (3000, -4000) from the centre, 5000 away, so the scale is 750 / 5000 = 0.15,
// giving 450 across and 600 up.
TEST_F(AimLine, FarPointerIsFallenShortOf) {
  Form_MouseMove(game, 0, 0, 7087.5f + 3000, 4327.5f - 4000);
  EXPECT_NEAR(form().Line1.x2, 7087.5 + 450, 1e-3);
  EXPECT_NEAR(form().Line1.y2, 4327.5 - 600, 1e-3);
}

class StraightUpOrDown : public AimLine, public ::testing::WithParamInterface<float> {};

// With no horizontal offset, the height of the pointer is ignored. Every case, including a pointer
// on the start itself, points 750 to the right at the start's own height.
TEST_P(StraightUpOrDown, PointsHorizontallyToTheRight) {
  Form_MouseMove(game, 0, 0, 7087.5f, GetParam());
  EXPECT_EQ(form().Line1.x2, 7087.5f + 750);
  EXPECT_EQ(form().Line1.y2, 4327.5f);
}

// Above, below, and on the line's start.
INSTANTIATE_TEST_SUITE_P(Targets, StraightUpOrDown,
                         ::testing::Values(0.0f, 1000.0f, 4327.5f, 8000.0f, 20000.0f));

// Unlike the cases above, a 15-twip horizontal offset is enough to follow the pointer's true
// direction. It moves x2 about 2.6 twips to the left, and the rest of the 750 goes upward.
TEST_F(AimLine, OnePixelLeftAndFarAbovePointsAlmostStraightUpSlightlyLeft) {
  Form_MouseMove(game, 0, 0, 7087.5f - 15, 0);
  const Line& l = form().Line1;
  EXPECT_LT(l.x2, l.x1);
  EXPECT_NEAR(l.x1 - l.x2, 750 * 15 / std::hypot(15.0, 4327.5), 1e-3);
  EXPECT_NEAR(l.y1 - l.y2, 750 * 4327.5 / std::hypot(15.0, 4327.5), 1e-3);
}

// The anchor is the ship's left and top plus 247.5 each. Here that is (1247.5, 2247.5), and the
// pointer at that height gives x2 = 1247.5 + 750.
TEST_F(AimLine, AnchorsOnTheShipWhereverItIs) {
  form().Shape1.left = 1000;
  form().Shape1.top = 2000;
  Form_MouseMove(game, 0, 0, 5000, 2247.5f);
  EXPECT_EQ(form().Line1.x1, 1247.5f);
  EXPECT_EQ(form().Line1.y1, 2247.5f);
  EXPECT_EQ(form().Line1.x2, 1997.5f);
  EXPECT_EQ(form().Line1.y2, 2247.5f);
}

// The second move goes to the same point, so the line is unchanged. levelPending is still cleared,
// so releasing it does not depend on the line moving.
TEST_F(AimLine, AnyWindowMoveReleasesTheFieldEvenWhenTheLineStaysPut) {
  routeMouseMove(game, 9000, 4327.5f);
  const Line before = form().Line1;
  vars().levelPending = kTrue;
  routeMouseMove(game, 9000, 4327.5f);
  EXPECT_EQ(vars().levelPending, kFalse);
  EXPECT_EQ(form().Line1.x2, before.x2);
  EXPECT_EQ(form().Line1.y2, before.y2);
}

// Points over controls that take the mouse: a rock picture and two labels.
struct Place {
  const char* name;
  float x, y;
};

class MoveOverAControl : public AimLine, public ::testing::WithParamInterface<Place> {};

// Unlike a window move, levelPending stays kTrue and the whole state text is unchanged. This shows
// the window's handler never ran.
TEST_P(MoveOverAControl, IsNotHandled) {
  vars().levelPending = kTrue;
  const std::string before = stateText(game);
  routeMouseMove(game, GetParam().x, GetParam().y);
  EXPECT_EQ(stateText(game), before);
}

INSTANTIATE_TEST_SUITE_P(Controls, MoveOverAControl,
                         ::testing::Values(Place{"Rock2", 12000, 1000},
                                           Place{"Rock0TopLeftCorner", 0, 0},
                                           Place{"ScoreLabel", 7000, 8800},
                                           Place{"LevelLabelLastTwip", 13574, 9134}),
                         CaseName());

// The rock field is checked only when kind is kRock; -1 marks the cases where it is not used.
struct Routed {
  const char* what;
  float x, y;
  MouseTarget::Kind kind;
  std::int64_t rock;
};

class MouseRouting : public AimLine, public ::testing::WithParamInterface<Routed> {
 protected:
  // Rock 4 is added by setRockCount and lies over the ship. The "ship and hidden rock" case
  // expects the window, not the rock.
  void SetUp() override {
    // Rock 1 reaches into the bottom strip under the rocks label; rock 3 lies over rock 2.
    rock(1).top = 8000;
    rock(3).left = 12000;
    rock(3).top = 1000;
    // A hidden element lies over the ship.
    setRockCount(5);
    rock(4).left = 6000;
    rock(4).top = 3000;
  }
};

TEST_P(MouseRouting, GoesToTheTopmostControlThatTakesTheMouse) {
  const Routed& c = GetParam();
  const MouseTarget t = mouseTarget(form(), c.x, c.y);
  EXPECT_EQ(t.kind, c.kind) << c.what;
  if (c.kind == MouseTarget::kRock) {
    EXPECT_EQ(t.rock, c.rock) << c.what;
  }
}

// Points exactly on rock 0's right or bottom edge go to the window. Where they overlap, rock 3
// wins over rock 2 and the rocks label wins over rock 1.
INSTANTIATE_TEST_SUITE_P(
    Points, MouseRouting,
    ::testing::Values(Routed{"background", 9000, 4000, MouseTarget::kWindow, -1},
                      Routed{"ship and hidden rock", 7000, 4200, MouseTarget::kWindow, -1},
                      Routed{"parked shot", 3850, 8890, MouseTarget::kWindow, -1},
                      Routed{"rock 0 top-left corner", 0, 0, MouseTarget::kRock, 0},
                      Routed{"rock 0 right edge is outside", 2265, 100, MouseTarget::kWindow, -1},
                      Routed{"rock 0 bottom edge is outside", 100, 2355, MouseTarget::kWindow, -1},
                      Routed{"rock 2 alone", 11500, 100, MouseTarget::kRock, 2},
                      Routed{"rock 3 over rock 2", 12100, 1100, MouseTarget::kRock, 3},
                      Routed{"rocks label over rock 1", 1900, 8800, MouseTarget::kLabel, -1},
                      Routed{"rock 1 beside the labels", 1000, 8800, MouseTarget::kRock, 1},
                      Routed{"fixed text label", 9000, 8800, MouseTarget::kLabel, -1},
                      Routed{"between labels", 2500, 8800, MouseTarget::kWindow, -1}));

}  // namespace
}  // namespace graviks::test
