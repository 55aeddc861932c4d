// The game's three timers. A small thread keeps their deadlines and wakes the main thread with an
// SDL user event; the tick handlers themselves always run on the main thread.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

namespace graviks::platform {

using Clock = std::chrono::steady_clock;

// The timers, in the order their ticks are delivered when they fall due together.
enum TimerId : std::size_t { kMoveRocks, kTmrFire, kTimer1 };
inline constexpr std::size_t kTimerCount = 3;

using Intervals = std::array<Clock::duration, kTimerCount>;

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

 private:
  Intervals intervals_;
  std::array<Clock::time_point, kTimerCount> deadlines_;
};

// Runs the schedule on its own thread and posts one SDL user event per tick. A timer whose tick
// is still waiting in the queue gets no second one, so a busy or blocked main thread finds at most
// one tick of each timer when it comes back. Needs SDL's event queue (SDL_Init) while it lives.
class TickThread {
 public:
  explicit TickThread(const Intervals& intervals);
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  // The timer that event e ticks, if it is a tick. Makes way for that timer's next tick, so call
  // it before running the handler.
  std::optional<TimerId> take(const SDL_Event& e);

 private:
  void loop();

  Uint32 eventType_;
  std::array<std::atomic<bool>, kTimerCount> pending_{};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  TickSchedule schedule_;
  std::thread thread_;
};

}  // namespace graviks::platform
