// The three timers: their schedule, and the thread that turns it into SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/i_timer.h"

namespace graviks::platform {
namespace {

using std::chrono::milliseconds;

const Intervals kSound{milliseconds(100), milliseconds(15), milliseconds(10)};

// One wake-up of the timer thread: how far after the start it happens, which timers fire
// (MoveRocks, tmrFire, Timer1 as "RFS", '-' for a timer that does not) and when the next one is.
struct Wake {
  int at;
  const char* fired;
  int next;
};

void run(const char* what, const std::vector<Wake>& wakes) {
  const Clock::time_point start{};
  TickSchedule schedule(kSound, start);
  for (const Wake& w : wakes) {
    const std::bitset<kTimerCount> fired = schedule.due(start + milliseconds(w.at));
    std::string got = "---";
    if (fired.test(kMoveRocks)) got[0] = 'R';
    if (fired.test(kTmrFire)) got[1] = 'F';
    if (fired.test(kTimer1)) got[2] = 'S';
    EXPECT_EQ(got, w.fired) << what << ", at " << w.at;
    EXPECT_EQ(schedule.next(), start + milliseconds(w.next)) << what << ", at " << w.at;
  }
}

TEST(TickSchedule, EachDeadlineIsThePreviousOnePlusTheInterval) {
  run("on time", {{0, "---", 10},
                  {10, "--S", 15},
                  {15, "-F-", 20},
                  {20, "--S", 30},
                  {30, "-FS", 40},
                  {40, "--S", 45},
                  {100, "RFS", 110}});
  // Waking a little late does not push the later ticks back.
  run("late wake-ups", {{11, "--S", 15}, {16, "-F-", 20}, {21, "--S", 30}, {32, "-FS", 40}});
}

TEST(TickSchedule, AfterAStallEachTimerFiresOnceAndRestartsFromThen) {
  run("a five-second stall",
      {{5000, "RFS", 5010}, {5010, "--S", 5015}, {5015, "-F-", 5020}, {5100, "RFS", 5110}});
  // Late by less than an interval: the tick is late, the schedule keeps its beat.
  run("late by less than an interval", {{19, "-FS", 20}, {20, "--S", 30}});
}

// The events a drained queue held, by timer.
std::array<int, kTimerCount> drain(TickThread& ticks) {
  std::array<int, kTimerCount> count{};
  SDL_Event e;
  while (SDL_PollEvent(&e) == 1) {
    if (const std::optional<TimerId> timer = ticks.take(e)) ++count[*timer];
  }
  return count;
}

class TickThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
};

// The main thread may be held up (a handler, a message box): each timer still has one tick at
// most waiting, so the game never runs a burst of old ticks.
TEST_F(TickThreadTest, AtMostOneTickOfEachTimerWaits) {
  TickThread ticks({milliseconds(3), milliseconds(2), milliseconds(1)});
  // Wait until every timer has a tick waiting, then give them time to pile up, if they would.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  std::array<SDL_Event, 16> waiting{};
  for (;;) {
    const int n = SDL_PeepEvents(waiting.data(), static_cast<int>(waiting.size()), SDL_PEEKEVENT,
                                 SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (n >= static_cast<int>(kTimerCount) || Clock::now() > deadline) break;
    std::this_thread::sleep_for(milliseconds(1));
  }
  std::this_thread::sleep_for(milliseconds(50));
  const std::array<int, kTimerCount> count = drain(ticks);
  for (int n : count) EXPECT_EQ(n, 1);

  // Taking a tick makes way for the next one of the same timer.
  std::array<int, kTimerCount> total{};
  while ((total[0] < 3 || total[1] < 3 || total[2] < 3) && Clock::now() < deadline) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100) == 1) {
      if (const std::optional<TimerId> timer = ticks.take(e)) ++total[*timer];
    }
  }
  for (int n : total) EXPECT_GE(n, 3);
}

TEST_F(TickThreadTest, OtherEventsAreNoTicks) {
  TickThread ticks(kSound);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(ticks.take(quit));
}

}  // namespace
}  // namespace graviks::platform
