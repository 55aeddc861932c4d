/*
 * Runs the timers' schedule on a worker thread that sleeps until the next deadline and posts each
 * due timer as an SDL user event. The worker holds mutex_ while it reads the schedule. pending_
 * and dueAt_ are atomics shared with the main thread, whose take() clears a flag so that timer may
 * be posted again. TimingLog gathers tick and frame records in memory and writes them as text
 * lines.
 */
#include "platform/sdl/i_timer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <stdexcept>

namespace graviks::platform {

TickThread::TickThread(const Intervals& intervals)
    : eventType_(SDL_RegisterEvents(1)), schedule_(intervals, Clock::now()) {
  // SDL_RegisterEvents returns (Uint32)-1 once the user event range is used up.
  if (eventType_ == static_cast<Uint32>(-1)) {
    throw std::runtime_error("no SDL user event left for the timers");
  }
  thread_ = std::thread([this] { loop(); });
}

TickThread::~TickThread() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock so the worker cannot miss it between testing its predicate and sleeping.
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::optional<TimerId> TickThread::take(const SDL_Event& e, Clock::time_point* deadline) {
  if (e.type != eventType_) return std::nullopt;
  const auto timer = static_cast<std::size_t>(e.user.code);
  // The stored count of the clock's ticks becomes a time point of the same clock again.
  if (deadline != nullptr) *deadline = Clock::time_point(Clock::duration(dueAt_[timer]));
  pending_[timer] = false;
  return static_cast<TimerId>(timer);
}

void TickThread::loop() {
  std::unique_lock lock(mutex_);
  // Each timeout or spurious wake-up runs one pass; the loop ends once stop_ is seen true.
  while (!wake_.wait_until(lock, schedule_.next(), [this] { return stop_; })) {
    // Read before due() is asked, so each tick carries the deadline it had before this pass.
    std::array<Clock::time_point, kTimerCount> deadlines{};
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      deadlines[i] = schedule_.deadline(static_cast<TimerId>(i));
    }
    const std::bitset<kTimerCount> fired = schedule_.due(Clock::now());
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      // exchange(true) tests and sets at once: a timer whose earlier tick is still queued gets
      // none now.
      if (!fired.test(i) || pending_[i].exchange(true)) continue;
      dueAt_[i] = deadlines[i].time_since_epoch().count();
      SDL_Event tick{};
      tick.type = eventType_;
      tick.user.code = static_cast<Sint32>(i);
      // A full queue drops the tick; the next deadline brings another.
      if (SDL_PushEvent(&tick) != 1) pending_[i] = false;
    }
  }
}

std::unique_ptr<TimingLog> TimingLog::fromEnvironment() {
  const char* path = std::getenv("GRAVIKS_TIMING_LOG");
  if (path == nullptr) return nullptr;
  // "w" overwrites any earlier log at that path.
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    std::perror(path);
    return nullptr;
  }
  return std::make_unique<TimingLog>(file);
}

TimingLog::TimingLog(std::FILE* file) : file_(file) {
  records_.reserve(kBatch);
  // Both clocks read back to back, so that a reader can place the log's times on the wall clock.
  const auto steady = Clock::now().time_since_epoch();
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  // The first line, e.g. "clock 123 456", gives both clocks in nanoseconds.
  std::fprintf(file_, "clock %" PRId64 " %" PRId64 "\n",
               static_cast<std::int64_t>(std::chrono::nanoseconds(steady).count()),
               static_cast<std::int64_t>(std::chrono::nanoseconds(wall).count()));
}

TimingLog::~TimingLog() {
  write();
  std::fclose(file_);
}

void TimingLog::tick(TimerId timer, Clock::time_point deadline, Clock::time_point start) {
  records_.push_back({'T', static_cast<std::uint8_t>(timer), deadline, start});
  // Writing at kBatch keeps the vector within the capacity reserved for it.
  if (records_.size() == kBatch) write();
}

void TimingLog::present(Clock::time_point start, Clock::time_point end) {
  records_.push_back({'P', 0, start, end});
  if (records_.size() == kBatch) write();
}

void TimingLog::write() {
  const auto ns = [](Clock::time_point t) {
    return static_cast<std::int64_t>(std::chrono::nanoseconds(t.time_since_epoch()).count());
  };
  // stdio gathers the lines into large writes.
  for (const Record& r : records_) {
    if (r.kind == 'T') {
      // "T 2 1000 1250" reads timer 2, due at 1000 ns, started at 1250 ns: 250 ns late.
      std::fprintf(file_, "T %u %" PRId64 " %" PRId64 "\n", r.timer, ns(r.a), ns(r.b));
    } else {
      std::fprintf(file_, "P %" PRId64 " %" PRId64 "\n", ns(r.a), ns(r.b));
    }
  }
  // Flushed at each batch, so the file holds every batch written, even without the log being
  // destroyed.
  std::fflush(file_);
  records_.clear();
}

}  // namespace graviks::platform
