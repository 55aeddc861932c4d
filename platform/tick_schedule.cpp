// SPDX-License-Identifier: MIT
#include "platform/tick_schedule.h"

#include <algorithm>

namespace graviks::platform {

TickSchedule::TickSchedule(const Intervals& intervals, Clock::time_point start)
    : intervals_(intervals) {
  // Each timer's first deadline is one interval after start.
  for (std::size_t i = 0; i < kTimerCount; ++i) deadlines_[i] = start + intervals_[i];
}

std::bitset<kTimerCount> TickSchedule::due(Clock::time_point now) {
  std::bitset<kTimerCount> fired;
  for (std::size_t i = 0; i < kTimerCount; ++i) {
    if (now < deadlines_[i]) continue;
    fired.set(i);
    // Example: with an interval of 10 and a deadline of 100, a call at 105 fires and moves the
    // deadline to 110. A call at 135 then fires once; 110 is not after 135, so the deadline
    // becomes 145.
    deadlines_[i] += intervals_[i];
    if (deadlines_[i] <= now) deadlines_[i] = now + intervals_[i];
  }
  return fired;
}

Clock::time_point TickSchedule::next() const {
  // The earliest of the timers' deadlines.
  return *std::min_element(deadlines_.begin(), deadlines_.end());
}

Intervals intervalsOf(const Edition& edition) {
  Intervals intervals{};
  for (const Timer timer : kTimers) {
    // Each timer's interval is taken in milliseconds from the edition and stored at its indexOf
    // slot.
    intervals[indexOf(timer)] = std::chrono::milliseconds(edition.intervalMs[timer]);
  }
  return intervals;
}

}  // namespace graviks::platform
