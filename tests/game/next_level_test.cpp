// SPDX-License-Identifier: MIT
// The level change: the level number, the bonus, the rock array trimmed, and the new rocks shown
// at full size, moved off earlier rocks and off the ship.
#include <cmath>
#include <string>
#include <vector>

#include "game/levels/levels.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"
#include "game/state/overlap.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

class NextLevelTest : public GameTest {
 protected:
  explicit NextLevelTest(const Edition& edition = kSoundEdition) : GameTest(edition) {}

  // n hidden elements; the first five stand far beyond the field's right and bottom edges, clear
  // of each other, of the ship and of any random place.
  void hiddenField(std::size_t n) {
    setRockCount(n);
    for (std::size_t i = 0; i < n; ++i) {
      putRock(i, 20000 + 3000 * static_cast<float>(i), 20000, 2265, 2355);
      rock(i).visible = false;
    }
  }

  bool anyRockOverlapsTheShip() {
    for (const Picture& r : form().rock) {
      if (overlaps(form().Shape1, r)) return true;
    }
    return false;
  }

  // The place a random move gives for the pair of draws ending at draw number `end` (1-based).
  float leftFromDraw(std::size_t end) {
    return static_cast<float>(
        std::floor(host.draws[end - 2] * static_cast<double>(host.outer.width) + 1));
  }
  float topFromDraw(std::size_t end) {
    return static_cast<float>(
        std::floor(host.draws[end - 1] * static_cast<double>(host.outer.height) + 1));
  }
};

class SilentNextLevel : public NextLevelTest {
 protected:
  SilentNextLevel() : NextLevelTest(kSilentEdition) {}
};

TEST_F(NextLevelTest, LeavingLevelOneWithThirtyTwoElements) {
  hiddenField(32);
  form().Score.caption = "1880";
  form().Kills.caption = "16";
  form().Ghosts.caption = "16";
  LoadedGame expected;
  expected.game.form = form();
  expected.game.vars = vars();
  NextLevel(game);

  ASSERT_EQ(form().rock.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(hasBox(rock(i), 20000 + 3000 * static_cast<float>(i), 20000, 2355, 2265)) << i;
    EXPECT_TRUE(rock(i).visible) << i;
  }
  // Nothing else changes: not the shots, the ship, the line, the flight, the slots or Kills.
  expected.game.form.rock = form().rock;
  expected.game.form.Level.caption = "2";
  expected.game.form.Score.caption = "3880";
  expected.game.form.rocks.caption = "5";
  expected.game.form.Ghosts.caption = "0";
  expected.game.vars.levelPending = kTrue;
  EXPECT_EQ(stateText(game), stateText(expected.game));
  EXPECT_EQ(host.draws.size(), 16u);
}

TEST_F(NextLevelTest, BonusIsAThousandTimesTheNewLevel) {
  hiddenField(48);
  form().Level.caption = "3";
  form().Score.caption = "100";
  NextLevel(game);
  EXPECT_EQ(form().Level.caption, "4");
  EXPECT_EQ(form().Score.caption, "4100");
  EXPECT_EQ(form().rocks.caption, "7");
  EXPECT_EQ(form().rock.size(), 7u);
}

TEST_F(NextLevelTest, NoElementIsRemovedWhenThereAreNoSurplusOnes) {
  hiddenField(5);
  NextLevel(game);
  EXPECT_EQ(form().rock.size(), 5u);
  EXPECT_EQ(form().rocks.caption, "5");
  EXPECT_TRUE(hasBox(rock(4), 32000, 20000, 2355, 2265));
}

TEST_F(NextLevelTest, OnlyTheElementsFromTheNewRockCountUpwardsAreRemoved) {
  hiddenField(6);
  NextLevel(game);
  EXPECT_EQ(form().rock.size(), 5u);
  EXPECT_EQ(form().rocks.caption, "5");
}

TEST_F(NextLevelTest, RocksThatOnlyTouchAreNotMoved) {
  hiddenField(5);
  // At the new size, 2355 wide and 2265 high, rocks 1 to 3 touch rock 0 along an edge or a corner.
  putRock(0, 1000, 1000, 2265, 2355);
  putRock(1, 3355, 1000, 2265, 2355);
  putRock(2, 1000, 3265, 2265, 2355);
  putRock(3, 3355, 3265, 2265, 2355);
  NextLevel(game);
  EXPECT_TRUE(hasBox(rock(0), 1000, 1000, 2355, 2265));
  EXPECT_TRUE(hasBox(rock(1), 3355, 1000, 2355, 2265));
  EXPECT_TRUE(hasBox(rock(2), 1000, 3265, 2355, 2265));
  EXPECT_TRUE(hasBox(rock(3), 3355, 3265, 2355, 2265));
  EXPECT_EQ(host.draws.size(), 16u);
}

TEST_F(NextLevelTest, RockTouchingTheShipIsNotMoved) {
  hiddenField(5);
  putRock(0, 6840 - 2355, 4000, 2265, 2355);  // right edge on the ship's left edge
  NextLevel(game);
  EXPECT_TRUE(hasBox(rock(0), 4485, 4000, 2355, 2265));
  EXPECT_EQ(host.draws.size(), 16u);
}

TEST_F(NextLevelTest, FirstNumberDrawnIsTheSeventeenthOfTheSequence) {
  hiddenField(5);
  putRock(0, 100, 100, 2265, 2355);
  putRock(1, 200, 200, 2265, 2355);  // overlaps rock 0
  NextLevel(game);
  const auto r = referenceDraws(18);
  EXPECT_EQ(host.draws.size(), 18u);
  EXPECT_EQ(rock(1).left, static_cast<float>(std::floor(r[16] * 13860.0 + 1)));
  EXPECT_EQ(rock(1).top, static_cast<float>(std::floor(r[17] * 9630.0 + 1)));
  EXPECT_TRUE(hasBox(rock(1), 13272, 9596, 2355, 2265));
}

struct Draws {
  float r1, r2;
  float left, top;
};

class RandomPlace : public NextLevelTest, public ::testing::WithParamInterface<Draws> {};

TEST_P(RandomPlace, IsAWholeNumberFromOneToTheOuterSize) {
  hiddenField(5);
  putRock(0, 100, 100, 2265, 2355);
  putRock(1, 200, 200, 2265, 2355);
  host.scriptedDraws = {GetParam().r1, GetParam().r2};
  NextLevel(game);
  EXPECT_EQ(host.draws.size(), 18u);
  EXPECT_TRUE(hasBox(rock(1), GetParam().left, GetParam().top, 2355, 2265));
}

INSTANTIATE_TEST_SUITE_P(Ends, RandomPlace,
                         ::testing::Values(Draws{0, 0.99999994f, 1, 9630},
                                           Draws{0.99999994f, 0, 13860, 1},
                                           Draws{0.25f, 0.125f, 3466, 1204}));

TEST_F(NextLevelTest, EachEarlierRockIsComparedOnceAndTheShipLast) {
  hiddenField(5);
  host.outer = {10000, 10000};
  putRock(0, 100, 100, 2265, 2355);
  putRock(1, 5000, 100, 2265, 2355);
  putRock(2, 200, 200, 2265, 2355);    // on rock 0
  putRock(3, 6800, 4000, 2265, 2355);  // on the ship only
  // Rock 2 leaves rock 0 for (5001, 626), on rock 1, and leaves rock 1 for (626, 626), back on
  // rock 0; rock 3 leaves the ship for (626, 626), on rocks 0 and 2. Neither is moved again.
  host.scriptedDraws = {0.5f, 0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0625f};
  NextLevel(game);
  EXPECT_EQ(host.draws.size(), 22u);
  EXPECT_TRUE(hasBox(rock(2), 626, 626, 2355, 2265));
  EXPECT_TRUE(hasBox(rock(3), 626, 626, 2355, 2265));
  EXPECT_TRUE(overlaps(rock(0), rock(2)));
}

TEST_F(NextLevelTest, NewRocksAreMovedOffEarlierNewRocks) {
  hiddenField(5);
  putRock(0, 100, 100, 2265, 2355);
  putRock(1, 200, 200, 2265, 2355);
  NextLevel(game);
  EXPECT_FALSE(overlaps(rock(0), rock(1)));
}

TEST_F(SilentNextLevel, NewRocksMayOverlapEachOther) {
  hiddenField(5);
  putRock(0, 100, 100, 2265, 2355);
  putRock(1, 200, 200, 2265, 2355);
  NextLevel(game);
  EXPECT_TRUE(hasBox(rock(1), 200, 200, 2355, 2265));
  EXPECT_EQ(host.draws.size(), 16u);
}

class RocksOnTheShip : public ::testing::TestWithParam<const Edition*> {};

TEST_P(RocksOnTheShip, AreAllMovedOffIt) {
  LoadedGame g(*GetParam());
  Form1& f = g.game.form;
  f.rock.assign(40, newRockElement());
  f.rocks.caption = "40";
  for (Picture& r : f.rock) {
    r.left = 6000;
    r.top = 3000;
  }
  f.Level.caption = "5";
  NextLevel(g.game);
  ASSERT_EQ(f.rock.size(), 9u);
  for (const Picture& r : f.rock) EXPECT_FALSE(overlaps(f.Shape1, r));
  EXPECT_GT(g.host.draws.size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Editions, RocksOnTheShip,
                         ::testing::Values(&kSoundEdition, &kSilentEdition));

TEST_F(SilentNextLevel, NoticesBeforeAndAfterTheChange) {
  hiddenField(32);
  std::vector<std::string> seen;
  host.onBox = [&] {
    seen.push_back(host.boxes.back() + ": Level " + form().Level.caption + ", rocks " +
                   form().rocks.caption + ", Ghosts " + form().Ghosts.caption + ", pending " +
                   std::to_string(vars().levelPending));
  };
  form().Ghosts.caption = "16";
  NextLevel(game);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Loading Next Level: Level 1, rocks 32, Ghosts 16, pending -1",
                      "Next Level Loaded: Level 2, rocks 5, Ghosts 0, pending -1"}));
}

TEST_F(NextLevelTest, SoundEditionShowsNoNotice) {
  hiddenField(32);
  NextLevel(game);
  EXPECT_TRUE(host.boxes.empty());
}

// A window so small that every place of a new rock overlaps every other new rock: each
// comparison gives up after its quota of moves and the rock keeps the last place drawn.
TEST_F(NextLevelTest, TinyWindowEndsTheLevelChangeWithTheLastPlacesDrawn) {
  hiddenField(32);
  host.outer = {1500, 1500};
  for (std::size_t i = 0; i < 5; ++i) putRock(i, 100, 100, 2265, 2355);
  NextLevel(game);
  EXPECT_EQ(form().Level.caption, "2");
  EXPECT_EQ(form().rocks.caption, "5");
  constexpr std::size_t kMoves = kMaxMovesPerComparison;
  // Rock i makes i comparisons of kMoves moves each, two draws a move; the ship is far away.
  EXPECT_EQ(host.draws.size(), 16 + 2 * kMoves * (1 + 2 + 3 + 4));
  EXPECT_TRUE(hasBox(rock(0), 100, 100, 2355, 2265));
  std::size_t drawn = 16;
  for (std::size_t i = 1; i < 5; ++i) {
    drawn += 2 * kMoves * i;
    EXPECT_TRUE(hasBox(rock(i), leftFromDraw(drawn), topFromDraw(drawn), 2355, 2265)) << i;
  }
}

TEST_F(SilentNextLevel, TinyWindowNeedsNoMoveWithoutClearanceBetweenRocks) {
  hiddenField(32);
  host.outer = {1500, 1500};
  for (std::size_t i = 0; i < 5; ++i) putRock(i, 100, 100, 2265, 2355);
  NextLevel(game);
  EXPECT_EQ(host.draws.size(), 16u);
  EXPECT_EQ(host.boxes.size(), 2u);
}

struct Trapped {
  const Edition* edition;
  std::size_t moves;  // comparisons that give up: with earlier rocks (sound edition) and the ship
};

class ShipCoveringEveryPlace : public ::testing::TestWithParam<Trapped> {};

TEST_P(ShipCoveringEveryPlace, StillEndsTheLevelChange) {
  LoadedGame g(*GetParam().edition);
  Form1& f = g.game.form;
  g.host.outer = {1500, 1500};
  f.Shape1.left = 1400;  // every place from 1 to 1500 overlaps the ship's square
  f.Shape1.top = 1400;
  f.rock.assign(32, newRockElement());
  f.rocks.caption = "32";
  for (Picture& r : f.rock) {
    r.left = 100;
    r.top = 100;
  }
  NextLevel(g.game);
  EXPECT_EQ(f.Level.caption, "2");
  EXPECT_EQ(f.Ghosts.caption, "0");
  EXPECT_EQ(f.rock.size(), 5u);
  EXPECT_EQ(g.host.draws.size(), 16 + 2 * GetParam().moves * kMaxMovesPerComparison);
  for (const Picture& r : f.rock) EXPECT_TRUE(overlaps(f.Shape1, r));
}

INSTANTIATE_TEST_SUITE_P(Editions, ShipCoveringEveryPlace,
                         ::testing::Values(Trapped{&kSoundEdition, 1 + 2 + 3 + 4 + 5},
                                           Trapped{&kSilentEdition, 5}));

// Level captions that play never writes (a test fixture can put any text there): the level change
// still keeps the rocks caption equal to the number of elements, and a later tick of every timer
// runs safely on the field it leaves.
struct OddLevel {
  const char* name;
  const char* caption;
  std::size_t elements;
};

class LevelCaptionFromAFixture : public ::testing::TestWithParam<OddLevel> {};

TEST_P(LevelCaptionFromAFixture, KeepsTheArrayAndItsCounterTogether) {
  LoadedGame g(kSilentEdition);  // no clearance between rocks: a large level is placed quickly
  Form1& f = g.game.form;
  f.Level.caption = GetParam().caption;
  NextLevel(g.game);
  EXPECT_EQ(f.rock.size(), GetParam().elements);
  EXPECT_EQ(f.rocks.caption, std::to_string(GetParam().elements));
  // A field of tens of thousands of rocks packed into the window is slow to drift: tick the small
  // ones.
  if (f.rock.size() > 100) return;
  g.game.vars.levelPending = kFalse;
  tmrFire_Timer(g.game);
  try {
    MoveRocks_Timer(g.game);
  } catch (const ProgramEnded&) {
    // A rock of the new level may drift onto the ship: that ends the game as usual.
  }
}

constexpr auto kMost = static_cast<std::size_t>(kMaxRockElements);
INSTANTIATE_TEST_SUITE_P(
    Captions, LevelCaptionFromAFixture,
    ::testing::Values(OddLevel{"Play", "1", 5}, OddLevel{"Negative", "-10", 0},
                      OddLevel{"MinusThree", "-4", 0}, OddLevel{"NaN", "nan", 0},
                      OddLevel{"Text", "not a number", 4}, OddLevel{"Fraction", "2.5", 6},
                      OddLevel{"Huge", "1e300", kMost}, OddLevel{"Infinite", "inf", kMost}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace graviks::test
