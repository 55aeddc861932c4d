// SPDX-License-Identifier: MIT
// The window's three timers, by the names the rules give them.
#pragma once

#include <array>
#include <cstddef>

namespace graviks {

// In the order their ticks are delivered when they fall due together.
enum class Timer : std::size_t { MoveRocks, tmrFire, Timer1 };
inline constexpr std::size_t kTimerCount = 3;
inline constexpr std::array<Timer, kTimerCount> kTimers = {Timer::MoveRocks, Timer::tmrFire,
                                                           Timer::Timer1};

// The timer's place in a table of one entry per timer, in the order of kTimers.
constexpr std::size_t indexOf(Timer timer) {
  return static_cast<std::size_t>(timer);
}

// Each timer's Interval property: milliseconds between its ticks.
struct TimerIntervals {
  int MoveRocks = 0;
  int tmrFire = 0;
  int Timer1 = 0;

  constexpr int operator[](Timer timer) const {
    return timer == Timer::MoveRocks ? MoveRocks : timer == Timer::tmrFire ? tmrFire : Timer1;
  }
};

}  // namespace graviks
