// SPDX-License-Identifier: MIT
// The three timers: their schedule, and the loop's wait for the next deadline or input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/waiter.h"

namespace graviks::platform {
namespace {

using std::chrono::milliseconds;

const Intervals kSound{milliseconds(100), milliseconds(15), milliseconds(10)};

// One wake-up of the loop: how far after the start it happens, which timers fire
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
    if (fired.test(indexOf(Timer::MoveRocks))) got[0] = 'R';
    if (fired.test(indexOf(Timer::tmrFire))) got[1] = 'F';
    if (fired.test(indexOf(Timer::Timer1))) got[2] = 'S';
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

// A pipe, closed at the end of the test.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int reader() const { return fds_[0]; }
  void write() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }

 private:
  int fds_[2] = {-1, -1};
};

// The loop sleeps until the next deadline: never before it, and not long after (the bound here
// only catches a wait that ignores the deadline; lateness is measured by the benchmarks).
TEST(Waiter, WaitsUntilTheDeadlineWhenNothingComes) {
  Pipe quiet;
  Waiter waiter;
  const std::size_t slot = waiter.watch(quiet.reader());
  for (const auto wait : {milliseconds(0), milliseconds(3), milliseconds(20)}) {
    const Clock::time_point deadline = Clock::now() + wait;
    waiter.waitUntil(deadline);
    const Clock::time_point woke = Clock::now();
    EXPECT_GE(woke, deadline) << wait.count() << " ms";
    EXPECT_LT(woke - deadline, std::chrono::seconds(1)) << wait.count() << " ms";
    EXPECT_FALSE(waiter.ready(slot));
  }
  // A deadline already past returns at once.
  waiter.waitUntil(Clock::now() - std::chrono::seconds(1));
  EXPECT_FALSE(waiter.ready(slot));
}

// Input on any watched descriptor ends the wait, deadline or not, and says where it came.
TEST(Waiter, InputEndsTheWaitAndSaysWhere) {
  Pipe display, signals;
  Waiter waiter;
  const std::size_t first = waiter.watch(display.reader());
  const std::size_t second = waiter.watch(signals.reader());
  const Clock::time_point start = Clock::now();
  std::thread writer([&] {
    std::this_thread::sleep_for(milliseconds(20));
    signals.write();
  });
  waiter.waitUntil(std::nullopt);
  writer.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(waiter.ready(first));
  EXPECT_TRUE(waiter.ready(second));

  // Input already waiting: no wait at all, however far the deadline.
  display.write();
  const Clock::time_point again = Clock::now();
  waiter.waitUntil(again + std::chrono::hours(1));
  EXPECT_LT(Clock::now() - again, std::chrono::seconds(10));
  EXPECT_TRUE(waiter.ready(first));
  EXPECT_TRUE(waiter.ready(second));
}

}  // namespace
}  // namespace graviks::platform
