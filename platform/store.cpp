// SPDX-License-Identifier: MIT
#include "platform/store.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace graviks::platform {
namespace {

// Every public entry point goes through this before a store's own load, save, putAside or
// exclusive runs, so those see only names of lower-case letters, digits and '-', 1 to 64 long; any
// other name throws std::invalid_argument.
void checkName(std::string_view name) {
  if (!validDocumentName(name)) {
    throw std::invalid_argument("not a document name: " + std::string(name));
  }
}

// Only for values below 100, as every caller here passes a month, day, hour, minute or second: 7
// gives "07", 38 gives "38".
std::string twoDigits(unsigned v) {
  return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

// floor<days> gives the midnight that starts the UTC day; what is left of the day, floored to
// whole seconds, splits into hours, minutes and seconds. The year is printed unpadded.
std::string utcDate(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const sys_days day = floor<days>(t);
  const year_month_day date(day);
  const hh_mm_ss time(floor<seconds>(t - day));
  return std::to_string(int(date.year())) + "-" + twoDigits(unsigned(date.month())) + "-" +
         twoDigits(unsigned(date.day())) + "T" +
         twoDigits(static_cast<unsigned>(time.hours().count())) + ":" +
         twoDigits(static_cast<unsigned>(time.minutes().count())) + ":" +
         twoDigits(static_cast<unsigned>(time.seconds().count())) + "Z";
}

// Example: "2026-12-13T15:07:38Z" loses its '-' and ':' to give NAME.damaged-20261213T150738Z.
// Attempt 1 adds nothing; attempt 3 appends "-3".
std::string asideName(std::string_view name, std::chrono::system_clock::time_point t, int attempt) {
  // The date without its separators, which some file systems and tools dislike in names.
  std::string date = utcDate(t);
  std::erase(date, '-');
  std::erase(date, ':');
  std::string aside = std::string(name) + ".damaged-" + date;
  if (attempt > 1) aside += "-" + std::to_string(attempt);
  return aside;
}

std::string keptAsideMessage(std::string_view program, std::string_view where, std::string_view why,
                             std::string_view aside) {
  // Reads as "PROGRAM: WHERE cannot be used (WHY): kept aside as ASIDE".
  return std::string(program) + ": " + std::string(where) + " cannot be used (" + std::string(why) +
         "): kept aside as " + std::string(aside);
}

Document Store::read(std::string_view name) {
  checkName(name);
  // Gives back what load found, kFailed and kUnreadable included; nothing is set aside on a plain
  // read.
  return load(name);
}

bool Store::replace(std::string_view name, std::string_view text) {
  // The merge ignores what was read and asks for no setting aside, yet update still keeps an
  // unreadable document aside before this text replaces it.
  return update(name, [&](const Document&) { return Change{std::nullopt, std::string(text)}; });
}

bool Store::setAside(std::string_view name, std::string_view why) {
  // Asks for the setting aside and no new text. When nothing is kept under the name (kNone),
  // update skips putAside and returns true, writing nothing.
  return update(name, [&](const Document&) { return Change{std::string(why), std::nullopt}; });
}

bool Store::update(std::string_view name, const Merge& merge) {
  checkName(name);
  // Load, merge, putAside and save all run inside exclusive, so another update of the same name
  // cannot slip in between the read and the write.
  return exclusive(name, [&] {
    const Document document = load(name);
    // A passing failure is no damage: the document stays for a later try, and load has said why.
    if (document.kind == Document::Kind::kFailed) return false;
    // The merge runs under the lock and sees only kNone, kText or kUnreadable, never kFailed.
    Change change = merge(document);
    // Nothing unreadable is ever overwritten: it may be all the player has.
    if (document.kind == Document::Kind::kUnreadable && !change.damaged) {
      // When the merge gave no reason for an unreadable document, load's own reason is used, so it
      // is still put aside before anything replaces it.
      change.damaged = document.text;
    }
    // Only a document that exists is put aside. When that fails, false comes back before save, so
    // the damaged text is never overwritten.
    if (change.damaged && document.kind != Document::Kind::kNone &&
        !putAside(name, *change.damaged)) {
      return false;
    }
    // No new text counts as success without a write; otherwise the result is save's.
    return !change.text || save(name, *change.text);
  });
}

Writer::~Writer() {
  // No thread means nothing was ever handed in the background, so there is nothing to drain.
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    // run returns only once the queue is empty, so the waiting writes are still done before join,
    // with no deadline.
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Writer::hand(std::string document, std::function<void()> write) {
  // At once, the write runs on the caller's thread before hand returns, and nothing is queued, so
  // wait is then true at once.
  if (mode_ == Mode::kAtOnce) {
    write();
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&](const auto& waiting) { return waiting.first == document; });
    // The newer write takes the older one's place in the queue: A, B, then A' leaves the queue as
    // A', B.
    if (same != waiting_.end()) {
      same->second = std::move(write);
    } else {
      waiting_.emplace_back(std::move(document), std::move(write));
    }
  }
  if (!thread_.joinable()) {
    // The thread is started lazily here, at the first write handed in the background.
    thread_ = std::thread([this] { run(); });
  } else {
    wake_.notify_one();
  }
}

bool Writer::wait(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before any wait. writing_ keeps a write that has been taken off the
  // queue but is still running from counting as done.
  return idle_.wait_until(lock, deadline, [this] { return waiting_.empty() && !writing_; });
}

void Writer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
    // The wake-up predicate means an empty queue here can only come with stopping_ set.
    if (waiting_.empty()) return;
    // The function is moved out before pop_front, so it outlives its queue entry.
    const std::function<void()> write = std::move(waiting_.front().second);
    waiting_.pop_front();
    // writing_ is set before the lock is released, so wait never sees the writer idle between the
    // pop and the write.
    writing_ = true;
    // The write runs unlocked so hand can queue more meanwhile. A write of the same document
    // handed during it is queued anew, not merged into the running one.
    lock.unlock();
    // A write that fails costs that write only: the store has told the player.
    write();
    lock.lock();
    writing_ = false;
    // idle_ is signalled only when this write leaves nothing queued.
    if (waiting_.empty()) idle_.notify_all();
  }
}

}  // namespace graviks::platform
