// SPDX-License-Identifier: MIT
// The loop's way of waiting for the next deadline or input, and the timing log.
// The tick handlers themselves always run on the main thread.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/tick_schedule.h"

namespace graviks::platform {

// Sleeps until one of the watched file descriptors has input or a deadline passes, to the
// nanosecond: the event loop's only way of waiting, so that a tick needs no other thread to wake
// it.
class Waiter {
 public:
  // Watches fd for input; returns its place for ready().
  std::size_t watch(int fd);
  // Waits until `deadline`, for ever without one, or until a watched descriptor has input. A
  // signal that interrupts the wait ends it early.
  void waitUntil(std::optional<Clock::time_point> deadline);
  // Whether the descriptor in place i had input when the last wait ended.
  bool ready(std::size_t i) const;

 private:
  std::vector<pollfd> fds_;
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
  void tick(Timer timer, Clock::time_point deadline, Clock::time_point start);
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
