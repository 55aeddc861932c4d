// The game's three timers and when each is due, whichever platform waits for them.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>

#include "editions/edition.h"
#include "script/tick.h"

namespace graviks::platform {

using Clock = std::chrono::steady_clock;

// The timers, in the order their ticks are delivered when they fall due together.
enum TimerId : std::size_t { kMoveRocks, kTmrFire, kTimer1 };
inline constexpr std::size_t kTimerCount = 3;

using Intervals = std::array<Clock::duration, kTimerCount>;

// The timers as scripts and recordings name them, by TimerId; script::tick runs their handlers.
inline constexpr std::array<script::Timer, kTimerCount> kScriptTimers = {
    script::Timer::kRocks, script::Timer::kShots, script::Timer::kShip};

// When each timer is due. Each deadline is the previous one plus the interval, so the ticks keep
// their rate however late each wake-up is. After a stall (a modal box, a suspended machine) a timer
// fires once, late, and its schedule restarts from then: missed ticks are never replayed.
class TickSchedule {
 public:
  TickSchedule(const Intervals& intervals, Clock::time_point start);

  // The timers due at `now`, each at most once; their deadlines move on.
  std::bitset<kTimerCount> due(Clock::time_point now);
  // The earliest deadline.
  Clock::time_point next() const;
  // Timer i's next deadline.
  Clock::time_point deadline(TimerId i) const { return deadlines_[i]; }

 private:
  Intervals intervals_;
  std::array<Clock::time_point, kTimerCount> deadlines_;
};

// The edition's intervals.
Intervals intervalsOf(const Edition& edition);

}  // namespace graviks::platform
