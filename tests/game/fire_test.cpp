// SPDX-License-Identifier: MIT
// The fire and fly orders: mouse presses over the window and clicks on rock pictures.
#include <string>
#include <vector>

#include "game/flight/flight.h"
#include "game/orders/orders.h"
#include "game/orders/routing.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

using FireOrder = GameTest;

// The mouse move aims the line at the pointer; the press then puts bullet 0 at the tip, 7837.5.
// The step is a fifth of the line from start to tip: 150 across and 0 down. nextShot advances to 1
// and fire.wav plays once.
TEST_F(FireOrder, FirstLeftPressFiresShotZeroFromTheTipAtAFifthOfTheLine) {
  routeMouseMove(game, 9000, 4327.5f);
  routeMouseDown(game, MouseButton::kLeft, 9000, 4327.5f);
  EXPECT_EQ(vars().shotStepX[0], 150.0f);
  EXPECT_EQ(vars().shotStepY[0], 0.0f);
  EXPECT_EQ(form().bullet[0].left, 7837.5f);
  EXPECT_EQ(form().bullet[0].top, 4327.5f);
  EXPECT_EQ(vars().nextShot, 1);
  EXPECT_EQ(host.sounds, std::vector<std::string>{"fire.wav"});
}

// Before any Timer1 tick, Line1 still holds its loaded position, and the press point plays no
// part. The step of -120 and the tip at 6480, 4320 come from that line.
TEST_F(FireOrder, PressBeforeTheFirstShipTickUsesTheInitialStroke) {
  Form_MouseDown(game, MouseButton::kLeft, 0, 100, 100);
  EXPECT_EQ(vars().shotStepX[0], -120.0f);
  EXPECT_EQ(vars().shotStepY[0], 0.0f);
  EXPECT_EQ(form().bullet[0].left, 6480.0f);
  EXPECT_EQ(form().bullet[0].top, 4320.0f);
}

// The line from (0,0) to (1,-2) gives steps 1/5 and -2/5, stored as the floats 0.2f and -0.4f.
TEST_F(FireOrder, StepIsRoundedToSinglePrecision) {
  form().Line1 = {0, 0, 1, -2};
  Form_MouseDown(game, MouseButton::kLeft, 0, 0, 0);
  EXPECT_EQ(vars().shotStepX[0], 0.2f);
  EXPECT_EQ(vars().shotStepY[0], -0.4f);
}

// The eight bullets are used in turn, so the ninth press lands on bullet 0 again. onSound records
// nextShot at the moment each sound starts.
TEST_F(FireOrder, ShotsAreUsedInTurnAndTheNinthTakesShotZeroBack) {
  std::vector<int> nextShotWhenSounding;
  host.onSound = [&] { nextShotWhenSounding.push_back(vars().nextShot); };
  for (int press = 0; press < 9; ++press) {
    SCOPED_TRACE(press);
    const float tipX = static_cast<float>(1000 + 10 * press);
    const float tipY = static_cast<float>(-5 * press);
    form().Line1 = {0, 0, tipX, tipY};
    Form_MouseDown(game, MouseButton::kLeft, 0, 0, 0);
    const auto shot = static_cast<std::size_t>(press % 8);
    EXPECT_EQ(form().bullet[shot].left, tipX);
    EXPECT_EQ(form().bullet[shot].top, tipY);
    EXPECT_EQ(vars().shotStepX[shot], tipX / 5);
    EXPECT_EQ(vars().shotStepY[shot], tipY / 5);
    EXPECT_EQ(vars().nextShot, (press + 1) % 8);
  }
  // The sound starts after the counter has moved on and before it wraps: 8 at the eighth press.
  EXPECT_EQ(nextShotWhenSounding, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 1}));
  EXPECT_EQ(host.sounds.size(), 9u);
}

// In the sound edition, a right press sets the flight target to the press point and the step to
// (100, 0). No bullet moves, no shot step is set and no sound plays.
TEST_F(FireOrder, RightPressOrdersAFlightAndFiresNothing) {
  Timer1_Timer(game);
  const Form1 before = form();
  routeMouseDown(game, MouseButton::kRight, 8087.5f, 4327.5f);
  EXPECT_EQ(vars().flightTargetX, 8087.5);
  EXPECT_EQ(vars().flightTargetY, 4327.5);
  EXPECT_EQ(vars().flightStepX, 100);
  EXPECT_EQ(vars().flightStepY, 0);
  EXPECT_EQ(vars().nextShot, 0);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(hasBox(form().bullet[i], before.bullet[i].left, before.bullet[i].top, 135, 135));
    EXPECT_EQ(vars().shotStepX[i], 0.0f);
  }
  EXPECT_TRUE(host.sounds.empty());
}

// An edition paired with a button code to press in it.
struct Press {
  const Edition* edition;
  MouseButton button;
};

// A code that names no button of the enumeration, as a window may still deliver.
constexpr MouseButton code(std::int16_t c) {
  // The cast yields values outside the named enumerators, such as 0, 3 and -1.
  return static_cast<MouseButton>(c);
}

class OtherButton : public ::testing::TestWithParam<Press> {};

// For every listed code in either edition, a press over the window and a press over rock 2 both
// leave the state text unchanged and play nothing.
TEST_P(OtherButton, DoesNothingOverTheWindowOrOverARock) {
  LoadedGame g(*GetParam().edition);
  const std::string before = stateText(g.game);
  routeMouseDown(g.game, GetParam().button, 9000, 4327.5f);
  routeMouseDown(g.game, GetParam().button, 12000, 1000);  // over rock 2
  EXPECT_EQ(stateText(g.game), before);
  EXPECT_TRUE(g.host.sounds.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, OtherButton,
    ::testing::Values(Press{&kSoundEdition, code(0)}, Press{&kSoundEdition, code(3)},
                      Press{&kSoundEdition, MouseButton::kMiddle}, Press{&kSoundEdition, code(-1)},
                      Press{&kSoundEdition, MouseButton::kX1}, Press{&kSilentEdition, code(0)},
                      Press{&kSilentEdition, MouseButton::kMiddle},
                      Press{&kSilentEdition, code(3)}));

// A click on a rock fires along Line1 as the last Timer1 tick left it. The pointer is not used to
// re-aim the line.
TEST_F(FireOrder, LeftClickOnARockFiresAlongTheLineAsItStands) {
  Timer1_Timer(game);
  const Line line = form().Line1;
  routeMouseDown(game, MouseButton::kLeft, 12000, 1000);  // over rock 2
  EXPECT_EQ(form().bullet[0].left, line.x2);
  EXPECT_EQ(form().bullet[0].top, line.y2);
  EXPECT_EQ(vars().shotStepX[0], static_cast<float>((line.x2 - line.x1) / 5.0));
  EXPECT_EQ(vars().nextShot, 1);
  EXPECT_EQ(host.sounds, std::vector<std::string>{"fire.wav"});
  // The pointer over the rock does not re-aim the line.
  EXPECT_EQ(form().Line1.x2, line.x2);
  EXPECT_EQ(form().Line1.y2, line.y2);
}

// Over a rock, a right press in the sound edition neither fires nor sets a flight.
TEST_F(FireOrder, RightPressOnARockNeitherFiresNorFlies) {
  const std::string before = stateText(game);
  routeMouseDown(game, MouseButton::kRight, 12000, 1000);
  EXPECT_EQ(stateText(game), before);
}

// pressRock on rocks 3 and 0 fires each time, using two shots and playing two sounds.
TEST_F(FireOrder, ClickOnAnyRockFiresTheSame) {
  pressRock(game, MouseButton::kLeft, 3);
  pressRock(game, MouseButton::kLeft, 0);
  EXPECT_EQ(vars().nextShot, 2);
  EXPECT_EQ(host.sounds.size(), 2u);
}

using SilentFireOrder = SilentGameTest;

// In the silent edition the buttons swap: a left press sets the flight. The step of (60, 80) is
// 100 long, as the step of (100, 0) is in the sound edition.
TEST_F(SilentFireOrder, LeftPressOrdersAFlight) {
  Timer1_Timer(game);
  routeMouseDown(game, MouseButton::kLeft, 7387.5f, 4727.5f);
  EXPECT_EQ(vars().flightTargetX, 7387.5);
  EXPECT_EQ(vars().flightTargetY, 4727.5);
  EXPECT_NEAR(vars().flightStepX, 60, 1e-9);
  EXPECT_NEAR(vars().flightStepY, 80, 1e-9);
  EXPECT_EQ(vars().nextShot, 0);
}

// A right press fires just as the sound edition's left press does, but plays nothing. The flight
// target stays at 7087.5 and is not moved to the press point.
TEST_F(SilentFireOrder, RightPressFiresWithoutASound) {
  routeMouseMove(game, 9000, 4327.5f);
  routeMouseDown(game, MouseButton::kRight, 9000, 4327.5f);
  EXPECT_EQ(vars().shotStepX[0], 150.0f);
  EXPECT_EQ(form().bullet[0].left, 7837.5f);
  EXPECT_EQ(vars().nextShot, 1);
  EXPECT_EQ(vars().flightTargetX, 7087.5);
  EXPECT_TRUE(host.sounds.empty());
}

// In the silent edition, a click on a rock picture or a press over one changes nothing.
TEST_F(SilentFireOrder, ClickOnARockChangesNothing) {
  const std::string before = stateText(game);
  routeMouseDown(game, MouseButton::kLeft, 12000, 1000);
  pressRock(game, MouseButton::kLeft, 2);
  EXPECT_EQ(stateText(game), before);
  EXPECT_TRUE(host.sounds.empty());
}

}  // namespace
}  // namespace graviks::test
