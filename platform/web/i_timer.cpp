// SPDX-License-Identifier: MIT
#include "platform/web/i_timer.h"

#include <emscripten.h>

#include <algorithm>

namespace graviks::platform {
namespace {

// clang-format off
EM_JS(void, gk_start_timer, (), {
  const wake = () => {
    ccall('graviks_wake', 'number', [], [], {async: true}).then(wait => {
      // Whole milliseconds, rounded up: the browser cuts a fraction off, and a wake-up just
      // before the deadline would wait again at least 4 ms once timers nest.
      Module.graviksTimer = setTimeout(wake, Math.ceil(wait));
    }, error => {
      // The end of the game ends the program while the timer waits for its handler.
      if (!(error instanceof ExitStatus)) throw error;
    });
  };
  wake();
});

// A pause comes from the page's own events, never while graviks_wake runs (the runner takes no
// key or press while a box holds it), so no wake-up is under way to set the timer again.
EM_JS(void, gk_stop_timer, (), {
  clearTimeout(Module.graviksTimer);
});

EM_JS(int, gk_timing_requested, (), {
  return new URLSearchParams(location.search).has('timing') ? 1 : 0;
});

EM_JS(void, gk_record_tick, (int timer), {
  const ticks = window.graviksTicks || (window.graviksTicks = [[], [], []]);
  ticks[timer].push(performance.now());
});
// clang-format on

}  // namespace

PageTimers::PageTimers(const Intervals& intervals)
    : intervals_(intervals), schedule_(intervals, Clock::now()) {}

double PageTimers::untilNext() const {
  const auto wait = std::chrono::duration<double, std::milli>(schedule_.next() - Clock::now());
  return std::max(0.0, wait.count());
}

void PageTimers::run(bool run) {
  if (!run) {
    gk_stop_timer();
    return;
  }
  schedule_ = TickSchedule(intervals_, Clock::now());
  gk_start_timer();
}

bool PageTimers::recording() {
  static const bool requested = gk_timing_requested() != 0;
  return requested;
}

void PageTimers::record(Timer timer) {
  gk_record_tick(static_cast<int>(indexOf(timer)));
}

}  // namespace graviks::platform
