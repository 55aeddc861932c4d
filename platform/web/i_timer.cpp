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
// than a whole interval late, so lost. The timeout runs to the deadline, not for the wait from
// when it was asked for: the message may itself have been held back (below).
EM_JS(void, gk_start_timer, (), {
  const timer = Module.graviksTimer = {running: true, waking: false, timeout: 0, due: 0,
                                       channel: new MessageChannel()};
  timer.wake = () => {
    clearTimeout(timer.timeout);
    timer.waking = true;
    ccall('graviks_wake', 'number', [], [], {async: true}).then(wait => {
      timer.waking = false;
      timer.due = performance.now() + wait;
      timer.channel.port2.postMessage(null);
    }, error => {
      // The end of the game ends the program while the timer waits for its handler.
      if (!(error instanceof ExitStatus)) throw error;
    });
  };
  timer.channel.port1.onmessage = () => {
    if (!timer.running || timer.waking) return;
    clearTimeout(timer.timeout);
    // Whole milliseconds, rounded up: the browser cuts a fraction off.
    timer.timeout = setTimeout(timer.wake, Math.max(0, Math.ceil(timer.due - performance.now())));
  };
  timer.wake();
});

// After a press or a key the browser holds back the page's timeouts and messages until it has
// drawn the next frame, 20 ms and more on a slow machine: longer than the ship's interval. Its
// animation frames are not held back, so each one also runs the ticks that are due, before the
// game's own frame draws them.
EM_JS(void, gk_watch_frames, (), {
  const check = () => {
    if (ABORT) return;
    const timer = Module.graviksTimer;
    if (timer && timer.running && !timer.waking && performance.now() >= timer.due) timer.wake();
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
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
    : intervals_(intervals), schedule_(intervals, Clock::now()) {
  gk_watch_frames();
}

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
