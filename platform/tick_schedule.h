// SPDX-License-Identifier: MIT
// When each of the game's three timers is due, whichever platform waits for them.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>

#include "editions/edition.h"
#include "game/state/timer.h"

namespace graviks::platform {

using Clock = std::chrono::steady_clock;

// One interval a timer, in the order of kTimers.
using Intervals = std::array<Clock::duration, kTimerCount>;

// When each timer is due. Each deadline is the previous one plus the interval, so the ticks keep
// their rate however late each wake-up is. After a stall (a modal box, a suspended machine) a timer
// fires once, late, and its schedule restarts from then: missed ticks are never replayed.
class TickSchedule {
 public:
  TickSchedule(const Intervals& intervals, Clock::time_point start);

  // The timers due at `now`, each at most once, by indexOf; their deadlines move on.
  std::bitset<kTimerCount> due(Clock::time_point now);
  // The earliest deadline.
  Clock::time_point next() const;
  // The timer's next deadline.
  Clock::time_point deadline(Timer timer) const { return deadlines_[indexOf(timer)]; }

 private:
  Intervals intervals_;
  std::array<Clock::time_point, kTimerCount> deadlines_;
};

// The edition's intervals.
Intervals intervalsOf(const Edition& edition);

}  // namespace graviks::platform
