// SPDX-License-Identifier: MIT
#include "platform/desktop/end_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace graviks::platform {
namespace {

// How long the loop may take to end the program once a signal came: it closes the window and
// the sound device, whose worker it waits 0.4 s for, and writes the recording.
constexpr std::chrono::milliseconds kEndingGrace(3000);
// How long the loop may then take to end without the display: it writes the recording's end and
// the kept game.
constexpr std::chrono::milliseconds kEndingWithoutDisplay(3000);

// Enough for poll, read and raise, under the sanitizers too.
constexpr std::size_t kWatcherStack = 256 * 1024;

// The ending signals that the parent left to their default action or gave a handler, which an
// exec resets to the default: an ignored one stays ignored.
sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action {};
    if (sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set, s);
  }
  return set;
}

int eventDescriptor(const char* what) {
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), what);
  return fd;
}

void post(int fd) {
  const std::uint64_t one = 1;
  // A full counter already says the same.
  [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

}  // namespace

EndSignals::EndSignals() {
  const sigset_t set = endSignalSet();
  if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
    throw std::system_error(error, std::generic_category(), "blocking the signals");
  }
  try {
    signals_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signals_ < 0)
      throw std::system_error(errno, std::generic_category(), "a signal descriptor");
    ready_ = eventDescriptor("a signal descriptor");
    stop_ = eventDescriptor("a signal descriptor");
    // Started after the block: the watcher inherits it, and reads the signals from signals_. A
    // small stack: the default 8 MiB would take address space that a tight memory limit leaves
    // the main thread's stack, which then cannot grow.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWatcherStack);
    const int error = pthread_create(
        &watcher_, &attributes,
        [](void* self) -> void* {
          static_cast<EndSignals*>(self)->watch();
          return nullptr;
        },
        this);
    pthread_attr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category(), "a signal watcher");
  } catch (...) {
    for (int fd : {signals_, ready_, stop_}) {
      if (fd >= 0) close(fd);
    }
    throw;
  }
}

EndSignals::~EndSignals() {
  post(stop_);
  pthread_join(watcher_, nullptr);
  for (int fd : {signals_, ready_, stop_}) close(fd);
}

void EndSignals::watch() {
  pollfd fds[] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;  // only EINTR: every signal it could take is blocked
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    const int s = static_cast<int>(info.ssi_signo);
    if (!handedOver_) endBy(s);
    taken_ = s;
    post(ready_);
    pollfd stop = {stop_, POLLIN, 0};
    if (poll(&stop, 1, static_cast<int>(kEndingGrace.count())) > 0) return;
    if (const int display = display_; display >= 0) {
      // A write to the shut connection then fails rather than raising SIGPIPE.
      std::signal(SIGPIPE, SIG_IGN);
      shutdown(display, SHUT_RDWR);
      if (poll(&stop, 1, static_cast<int>(kEndingWithoutDisplay.count())) > 0) return;
    }
    endBy(s);
  }
}

std::optional<int> EndSignals::take() {
  std::uint64_t count = 0;
  if (read(ready_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return std::nullopt;
  return taken_.load();
}

std::optional<int> EndSignals::came() const {
  if (const int s = taken_; s != 0) return s;
  return std::nullopt;
}

void EndSignals::endBy(int s) {
  std::signal(s, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, s);
  // The signal, raised again with its default action, ends the process here, whichever thread
  // raises it.
  raise(s);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::_Exit(128 + s);
}

}  // namespace graviks::platform
