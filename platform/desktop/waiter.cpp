// SPDX-License-Identifier: MIT
#include "platform/desktop/waiter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <ctime>

namespace graviks::platform {

std::size_t Waiter::watch(int fd) {
  // Places are indices into fds_, which is only appended to, so a place stays valid for as long as
  // the Waiter lives.
  fds_.push_back({fd, POLLIN, 0});
  return fds_.size() - 1;
}

void Waiter::waitUntil(std::optional<Clock::time_point> deadline) {
  // Cleared first, so that an interrupted or timed-out wait reports no descriptor as ready from an
  // earlier wait.
  for (pollfd& p : fds_) p.revents = 0;
  timespec timeout{};
  if (deadline) {
    // A deadline already past waits zero, so ppoll only checks the descriptors. For 1.5 s left:
    // tv_sec 1, tv_nsec 500000000.
    const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  }
  // An interrupted wait (EINTR) simply ends: the caller looks again at what is due.
  ppoll(fds_.data(), fds_.size(), deadline ? &timeout : nullptr, nullptr);
}

bool Waiter::ready(std::size_t i) const {
  // Hang-up and error count as input, so a closed or failed descriptor wakes the caller, which
  // then reads it and finds the end or the error.
  return (fds_[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::unique_ptr<TimingLog> TimingLog::fromEnvironment() {
  const char* path = std::getenv("GRAVIKS_TIMING_LOG");
  if (path == nullptr) return nullptr;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    std::perror(path);
    return nullptr;
  }
  return std::make_unique<TimingLog>(file);
}

TimingLog::TimingLog(std::FILE* file) : file_(file) {
  // Reserved to one batch: pushing stays free of reallocation until write() empties the vector at
  // kBatch records.
  records_.reserve(kBatch);
  // Both clocks read back to back, so that a reader can place the log's times on the wall clock.
  const auto steady = Clock::now().time_since_epoch();
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  // First line "clock STEADY WALL", both in nanoseconds since their clocks' epochs.
  std::fprintf(file_, "clock %" PRId64 " %" PRId64 "\n",
               static_cast<std::int64_t>(std::chrono::nanoseconds(steady).count()),
               static_cast<std::int64_t>(std::chrono::nanoseconds(wall).count()));
}

TimingLog::~TimingLog() {
  // Records still short of a batch are written before the file closes.
  write();
  std::fclose(file_);
}

void TimingLog::tick(Timer timer, Clock::time_point deadline, Clock::time_point start) {
  records_.push_back({'T', static_cast<std::uint8_t>(indexOf(timer)), deadline, start});
  // At 4096 records the batch goes out, so memory never holds more than one batch.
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
      // "T timer deadline start" and "P start end", all times in steady-clock nanoseconds.
      std::fprintf(file_, "T %u %" PRId64 " %" PRId64 "\n", r.timer, ns(r.a), ns(r.b));
    } else {
      std::fprintf(file_, "P %" PRId64 " %" PRId64 "\n", ns(r.a), ns(r.b));
    }
  }
  // Flushed per batch, so the file holds whole batches should the program end without the
  // destructor.
  std::fflush(file_);
  // clear() keeps the capacity, so the next batch needs no allocation.
  records_.clear();
}

}  // namespace graviks::platform
