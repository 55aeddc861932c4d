// The signals that end the program.
#pragma once

#include <optional>

namespace graviks::platform {

// The signals that end the program (SIGTERM, SIGINT, SIGHUP), taken as input of the event loop
// rather than at any moment: blocked in every thread and read from a file descriptor. Create it
// before any thread starts, so that every thread inherits the block. std::system_error on failure.
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  int descriptor() const { return fd_; }
  // The signal that has come, if one has.
  std::optional<int> take();
  // Ends the process as signal s would have ended it with its default action.
  [[noreturn]] static void endBy(int s);

 private:
  int fd_;
};

}  // namespace graviks::platform
