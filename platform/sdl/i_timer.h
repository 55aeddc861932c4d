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
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/tick_schedule.h"

namespace graviks::platform {

// Runs the schedule on its own thread and posts one SDL user event per tick. A timer whose tick
// is still waiting in the queue gets no second one, so a busy or blocked main thread finds at most
// one tick of each timer when it comes back. Needs SDL's event queue (SDL_Init) while it lives.
class TickThread {
 public:
  explicit TickThread(const Intervals& intervals);
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  // The timer that event e ticks, if it is a tick, and, if asked, the deadline it was due at.
  // Makes way for that timer's next tick, so call it before running the handler.
  std::optional<TimerId> take(const SDL_Event& e, Clock::time_point* deadline = nullptr);

 private:
  void loop();

  Uint32 eventType_;
  std::array<std::atomic<bool>, kTimerCount> pending_{};
  // The deadline of each timer's waiting tick: written before the tick is posted, read before
  // its pending flag is cleared, so the two threads never touch it at once.
  std::array<std::atomic<Clock::rep>, kTimerCount> dueAt_{};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  TickSchedule schedule_;
  std::thread thread_;
};

// When each tick ran against its deadline and when each frame was drawn and shown, for measuring
// the program as it plays. Records are kept in memory and written in bulk, so that logging costs
// the loop no system call per tick; whatever is left is written when the log is destroyed.
class TimingLog {
 public:
  // The log named by the environment variable GRAVIKS_TIMING_LOG, or null when it is unset, as
  // it is in normal use. A file that cannot be created is reported on stderr and not logged to.
  static std::unique_ptr<TimingLog> fromEnvironment();

  // Writes to the file, which the log closes when it is destroyed.
  explicit TimingLog(std::FILE* file);
  ~TimingLog();
  TimingLog(const TimingLog&) = delete;
  TimingLog& operator=(const TimingLog&) = delete;

  // A tick of `timer` due at `deadline` whose handler started at `start`.
  void tick(TimerId timer, Clock::time_point deadline, Clock::time_point start);
  // A frame drawn from `start` and shown by `end`.
  void present(Clock::time_point start, Clock::time_point end);

 private:
  struct Record {
    char kind;  // 'T' tick, 'P' present
    std::uint8_t timer;
    Clock::time_point a, b;
  };
  static constexpr std::size_t kBatch = 4096;

  void write();

  std::FILE* file_;
  std::vector<Record> records_;
};

}  // namespace graviks::platform
