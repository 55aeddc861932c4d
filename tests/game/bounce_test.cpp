// SPDX-License-Identifier: MIT
// The rock-to-rock bounce: a rock's slot turns away from every visible rock it overlaps.
#include <cmath>
#include <string>

#include "game/rocks/rocks.h"
#include "tests/game/fixture.h"

namespace graviks::test {
namespace {

class Bounce : public GameTest {
 protected:
  void SetUp() override { hideRocks(); }
};

// How rock j's span on one axis lies against rock i's span, which runs from 1000 to 3000.
struct Span {
  const char* name;
  float start, size;
  // The entry after the bounce, from the entry e before it.
  double (*after)(double e);
};

const Span kSpans[] = {
    {"FurtherOn", 2000, 2000, [](double e) { return -std::fabs(e); }},
    {"FurtherBack", 0, 2000, [](double e) { return std::fabs(e); }},
    {"Inside", 1500, 1000, [](double e) { return std::fabs(e); }},
    {"Covering", 500, 3000, [](double e) { return -e; }},
    {"Same", 1000, 2000, [](double e) { return -e; }},
};

class BounceTable : public Bounce, public ::testing::WithParamInterface<std::tuple<Span, Span>> {};

TEST_P(BounceTable, TurnsEachAxisByWhereTheOtherRockLies) {
  const auto& [across, down] = GetParam();
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, across.start, down.start, across.size, down.size);
  for (const double a : {-300.0, 300.0}) {
    for (const double b : {-700.0, 700.0}) {
      SCOPED_TRACE(::testing::Message() << "A " << a << ", B " << b);
      setSlot(5, a, b);
      bounceRock(game, 0, 5);
      EXPECT_EQ(vars().driftTableA[5], across.after(a));
      EXPECT_EQ(vars().driftTableB[5], down.after(b));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Spans, BounceTable,
                         ::testing::Combine(::testing::ValuesIn(kSpans),
                                            ::testing::ValuesIn(kSpans)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).name) + "Across" +
                                  std::get<1>(p.param).name + "Down";
                         });

struct Example {
  float iTop, jTop;
  double a, b;  // signs afterwards
};

class WorkedExample : public Bounce, public ::testing::WithParamInterface<Example> {};

TEST_P(WorkedExample, HeadsAwayFromTheOtherRockWhateverTheSignsBefore) {
  const Example& e = GetParam();
  putRock(0, 1000, e.iTop, 2265, 2355);
  putRock(1, 2000, e.jTop, 2265, 2355);
  for (const double a : {-41000.0, 41000.0}) {
    for (const double b : {-123456.5, 123456.5}) {
      setSlot(0, a, b);
      bounceRock(game, 0, 0);
      EXPECT_EQ(vars().driftTableA[0], e.a * 41000) << a << ' ' << b;
      EXPECT_EQ(vars().driftTableB[0], e.b * 123456.5) << a << ' ' << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, WorkedExample,
                         ::testing::Values(Example{1000, 1500, -1, -1},  // left and up
                                           Example{1500, 500, -1, 1}));  // left and down

class SharedEdge : public Bounce, public ::testing::WithParamInterface<Box> {};

TEST_P(SharedEdge, IsNoBounce) {
  putRock(0, 1000, 1000, 2000, 2000);
  const Box& j = GetParam();
  putRock(1, j.left, j.top, j.width, j.height);
  setSlot(0, 300, 700);
  bounceRock(game, 0, 0);
  EXPECT_EQ(vars().driftTableA[0], 300);
  EXPECT_EQ(vars().driftTableB[0], 700);
}

INSTANTIATE_TEST_SUITE_P(Edges, SharedEdge,
                         ::testing::Values(Box{0, 1000, 1000, 2000},     // right(j) = left(i)
                                           Box{3000, 1000, 500, 2000},   // left(j) = right(i)
                                           Box{1000, 0, 2000, 1000},     // bottom(j) = top(i)
                                           Box{1000, 3000, 2000, 90},    // top(j) = bottom(i)
                                           Box{3000, 3000, 100, 100}));  // corners only

TEST_F(Bounce, HiddenRocksAndTheRockItselfAreNeverCompared) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 1500, 1500, 100, 100);
  rock(1).visible = false;
  setSlot(0, 300, 700);
  bounceRock(game, 0, 0);
  EXPECT_EQ(vars().driftTableA[0], 300);
  EXPECT_EQ(vars().driftTableB[0], 700);
}

TEST_F(Bounce, SeveralOverlapsTurnTheSlotInIndexOrder) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 500, 1000, 3000, 2000);   // covering across: A turns round
  putRock(2, 2000, 1000, 2000, 2000);  // further on across: A ends negative
  setSlot(0, -5, 7);
  bounceRock(game, 0, 0);
  // Rock 1 first (-5 becomes 5), then rock 2 (turned to -5, and kept there). The other order
  // would end at 5.
  EXPECT_EQ(vars().driftTableA[0], -5);
  EXPECT_EQ(vars().driftTableB[0], 7);  // covered twice down: turned twice
}

TEST_F(Bounce, CoveringRockTurnsTheSlotInEveryTickWhileTheyOverlap) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 500, 500, 3000, 3000);
  setSlot(0, 2, 2);  // 0.001 twips a tick: still overlapping
  setSlot(1, 0, 0);
  for (int tick = 1; tick <= 4; ++tick) {
    MoveRocks_Timer(game);
    EXPECT_EQ(vars().driftTableA[0], tick % 2 == 1 ? -2 : 2) << tick;
  }
}

TEST_F(Bounce, LaterRockIsSeenWhereTheTickFoundIt) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 3000.5f, 1000, 2000, 2000);
  setSlot(0, 2, 0);      // rock 0: 0.001 right, still short of rock 1's old place
  setSlot(1, -2000, 0);  // rock 1: 1 left, onto rock 0
  MoveRocks_Timer(game);
  EXPECT_EQ(vars().driftTableA[0], 2);
  EXPECT_EQ(vars().driftTableA[1], 2000);
}

TEST_F(Bounce, EarlierRockIsSeenWhereItsMoveOfThisTickPutIt) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 2950, 1000, 2000, 2000);
  setSlot(0, -200000, 0);  // rock 0: 100 left, off rock 1
  setSlot(1, 2, 0);
  MoveRocks_Timer(game);
  EXPECT_EQ(vars().driftTableA[0], -200000);
  EXPECT_EQ(vars().driftTableA[1], 2);
}

TEST_F(Bounce, BounceMovesNoRock) {
  putRock(0, 1000, 1000, 2000, 2000);
  putRock(1, 2000, 1500, 2000, 2000);
  setSlot(5, 300, 700);
  bounceRock(game, 0, 5);
  EXPECT_TRUE(hasBox(rock(0), 1000, 1000, 2000, 2000));
  EXPECT_TRUE(hasBox(rock(1), 2000, 1500, 2000, 2000));
}

}  // namespace
}  // namespace graviks::test
