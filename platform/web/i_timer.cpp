// SPDX-License-Identifier: MIT
#include "platform/web/i_timer.h"

#include <emscripten.h>

#include <algorithm>

namespace graviks::platform {
namespace {

// clang-format off
// Each timeout is set from a message's task rather than from the previous timeout's callback: the
// browser holds a timeout set within five nested ones back to at least 4 ms, which made a tick
// due 1 to 3 ms after another 3 ms late or more, and with the page's other work now and then more
// than a whole interval late, so lost.
EM_JS(void, gk_start_timer, (), {
  const timer = Module.graviksTimer = {running: true, timeout: 0, wait: 0,
                                       channel: new MessageChannel()};
  const wake = () => {
    ccall('graviks_wake', 'number', [], [], {async: true}).then(wait => {
      // Whole milliseconds, rounded up: the browser cuts a fraction off.
      timer.wait = Math.ceil(wait);
      timer.channel.port2.postMessage(null);
    }, error => {
      // The end of the game ends the program while the timer waits for its handler.
      if (!(error instanceof ExitStatus)) throw error;
    });
  };
  timer.channel.port1.onmessage = () => {
    if (timer.running) timer.timeout = setTimeout(wake, timer.wait);
  };
  wake();
});

// A pause comes from the page's own events, never while graviks_wake runs (the runner takes no
// key or press while a box holds it); a message on its way to set the next timeout then sets none.
EM_JS(void, gk_stop_timer, (), {
  Module.graviksTimer.running = false;
  clearTimeout(Module.graviksTimer.timeout);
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
