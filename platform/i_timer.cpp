/*
 * Keeps the three timers' deadlines and delivers their ticks. TickThread builds the schedule from
 * the current time and then starts loop(). The loop sleeps under the mutex until the earliest
 * deadline and asks the schedule which timers are due. It pushes one SDL event for each due timer
 * that has no tick pending. The main thread's take() clears that flag. The destructor sets stop_
 * under the mutex, wakes the loop and joins it.
 */
#include "platform/i_timer.h"

#include <algorithm>
#include <stdexcept>

namespace graviks::platform {

TickSchedule::TickSchedule(const Intervals& intervals, Clock::time_point start)
    : intervals_(intervals) {
  for (std::size_t i = 0; i < kTimerCount; ++i) deadlines_[i] = start + intervals_[i];
}

std::bitset<kTimerCount> TickSchedule::due(Clock::time_point now) {
  std::bitset<kTimerCount> fired;
  for (std::size_t i = 0; i < kTimerCount; ++i) {
    if (now < deadlines_[i]) continue;
    fired.set(i);
    deadlines_[i] += intervals_[i];
    // Example, with a 10 ms interval and a deadline of 100. At now 103 the deadline moves to 110.
    // At now 135, 110 is still past, so the deadline becomes 145: one tick, not three.
    if (deadlines_[i] <= now) deadlines_[i] = now + intervals_[i];
  }
  return fired;
}

Clock::time_point TickSchedule::next() const {
  return *std::min_element(deadlines_.begin(), deadlines_.end());
}

TickThread::TickThread(const Intervals& intervals)
    : eventType_(SDL_RegisterEvents(1)), schedule_(intervals, Clock::now()) {
  // SDL_RegisterEvents returns (Uint32)-1 when no user event types are left.
  if (eventType_ == static_cast<Uint32>(-1)) {
    throw std::runtime_error("no SDL user event left for the timers");
  }
  // The thread starts last because loop() reads eventType_ and schedule_.
  thread_ = std::thread([this] { loop(); });
}

TickThread::~TickThread() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::optional<TimerId> TickThread::take(const SDL_Event& e) {
  if (e.type != eventType_) return std::nullopt;
  const auto timer = static_cast<std::size_t>(e.user.code);
  pending_[timer] = false;
  return static_cast<TimerId>(timer);
}

void TickThread::loop() {
  std::unique_lock lock(mutex_);
  // wait_until returns the predicate's value: false on a timeout, true once stop_ is set.
  while (!wake_.wait_until(lock, schedule_.next(), [this] { return stop_; })) {
    const std::bitset<kTimerCount> fired = schedule_.due(Clock::now());
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      // The exchange both tests and sets the flag. A timer whose tick is still pending is skipped,
      // but its deadline has already moved on.
      if (!fired.test(i) || pending_[i].exchange(true)) continue;
      SDL_Event tick{};
      tick.type = eventType_;
      tick.user.code = static_cast<Sint32>(i);
      // A full queue drops the tick; the next deadline brings another.
      if (SDL_PushEvent(&tick) != 1) pending_[i] = false;
    }
  }
}

}  // namespace graviks::platform
