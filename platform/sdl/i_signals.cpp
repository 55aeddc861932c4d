/*
 * Takes SIGTERM, SIGINT and SIGHUP as input of the loop: the constructor blocks them in the
 * calling thread and opens a non-blocking signalfd for them, which take() reads one at a time.
 */
#include "platform/sdl/i_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

namespace graviks::platform {
namespace {

sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
  return set;
}

}  // namespace

EndSignals::EndSignals() {
  const sigset_t set = endSignalSet();
  if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
    throw std::system_error(error, std::generic_category(), "blocking the signals");
  }
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "a signal descriptor");
}

EndSignals::~EndSignals() {
  close(fd_);
}

std::optional<int> EndSignals::take() {
  signalfd_siginfo info{};
  // With nothing pending the non-blocking read fails, giving nothing.
  if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return std::nullopt;
  return static_cast<int>(info.ssi_signo);
}

void EndSignals::endBy(int s) {
  std::signal(s, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, s);
  // The signal, raised again with its default action, ends the process here.
  raise(s);
  // Only unblocking delivers the raised signal; the exit code 128 + s, 143 for SIGTERM, covers the
  // case where it does not end the process.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::_Exit(128 + s);
}

}  // namespace graviks::platform
