// SPDX-License-Identifier: MIT
// The signals that end the program.
#pragma once

#include <pthread.h>

#include <atomic>
#include <optional>

namespace graviks::platform {

// The signals that end the program (SIGTERM, SIGINT, SIGHUP), at every moment of its life. They
// are blocked in every thread and read by a watcher thread of their own. Until the event loop
// takes them over, a signal ends the program at once, as its default action would: start-up may
// wait on a FIFO nobody opens or on a display that does not answer. From then on they are input
// of the loop (descriptor(), take()); should the program not have ended a few seconds after one
// came, because the loop is stuck in a display that does not answer, the watcher shuts the
// display's connection (cutOffWhenStuck), so that the loop's wait fails and the program ends as a
// lost display ends it, finishing what it writes; failing that too, the watcher ends it.
//
// A signal that the program's parent set to be ignored (as nohup does) stays ignored. Create it
// before any other thread starts, so that every thread inherits the block. std::system_error on
// failure.
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // From now on a signal goes to the event loop: descriptor() becomes readable.
  void handOver() { handedOver_ = true; }
  int descriptor() const { return ready_; }
  // The signal that has come, if one has.
  std::optional<int> take();
  // The signal that has come since handOver(), whether or not the loop has taken it.
  std::optional<int> came() const;
  // The connection to the display, which the watcher shuts should the loop be stuck in it; -1 for
  // none.
  void cutOffWhenStuck(int descriptor) { display_ = descriptor; }
  // Ends the process as signal s would have ended it with its default action.
  [[noreturn]] static void endBy(int s);

 private:
  void watch();

  int signals_ = -1;  // the blocked signals, as a signalfd
  int ready_ = -1;    // an eventfd: a signal waits for the loop
  int stop_ = -1;     // an eventfd: the watcher stops
  std::atomic<bool> handedOver_ = false;
  std::atomic<int> taken_ = 0;
  std::atomic<int> display_ = -1;
  pthread_t watcher_{};
};

}  // namespace graviks::platform
