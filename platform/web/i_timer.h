// SPDX-License-Identifier: MIT
// The game's three timers in the page: the shared schedule, woken by one timer of the page's own
// and by the animation frames.
#pragma once

#include "platform/tick_schedule.h"

namespace graviks::platform {

class PageTimers {
 public:
  explicit PageTimers(const Intervals& intervals);

  // When each timer is due: a tab the browser held back comes back with one late tick of each
  // timer, not a burst of the ones it missed.
  TickSchedule& schedule() { return schedule_; }
  // Milliseconds until the earliest deadline.
  double untilNext() const;

  // Starts the page's timer afresh from now, or stops it (a pause: no tick runs, and none is made
  // up for later). Running, it calls the exported graviks_wake when the earliest deadline comes, or
  // at the first animation frame after it if the browser holds the timeout back, waits for it to
  // finish (it may hold a message box open), and sleeps for what it returns: the milliseconds to
  // the next deadline.
  void run(bool run);
  // Records when each tick ran, for the tests, if the page asked for it (?timing).
  static bool recording();
  static void record(Timer timer);

 private:
  Intervals intervals_;
  TickSchedule schedule_;
};

}  // namespace graviks::platform
