// SPDX-License-Identifier: MIT
// graviks-hall-replay: replays one submission for the hall, in a process of its own that the hall
// starts with caps on its time, memory and output. Reads the events on standard input and prints
// the driver's output, the state the game ends in, and last a line `ended N`: the line whose event
// ended the program, 0 when none did.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <iostream>
#include <string_view>

#include "editions/edition.h"
#include "platform/headless/descriptors.h"
#include "platform/headless/driver.h"

int main(int argc, char** argv) {
  // Nothing but the three standard descriptors from here on: no file can be opened, and nothing
  // run gains privileges. (A sanitizer's runtime opens pipes of its own to read memory safely: a
  // sanitized build keeps the descriptors closed but uncapped.)
  if (close_range(3, ~0U, 0) != 0) {
    std::cerr << "graviks-hall-replay: cannot close the descriptors it was given\n";
    return 1;
  }
#ifndef GRAVIKS_HALL_SANITIZED
  const rlimit three{3, 3};
  if (setrlimit(RLIMIT_NOFILE, &three) != 0) return 1;
#endif
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return 1;
  if (argc != 3 || std::string_view(argv[1]) != "--edition") {
    std::cerr << "usage: graviks-hall-replay --edition sound|silent\n";
    return 2;
  }
  const graviks::Edition* edition = graviks::findEdition(argv[2]);
  if (edition == nullptr) return 2;
  graviks::headless::DescriptorReader input(STDIN_FILENO);
  graviks::headless::DescriptorWriter output(STDOUT_FILENO);
  std::istream in(&input);
  std::ostream out(&output);
  std::uint64_t endedAt = 0;
  const int status =
      graviks::platform::runScript(*edition, in, out, std::cerr, "the game", true, &endedAt);
  if (status != 0) return status;
  out << "ended " << endedAt << '\n';
  out.flush();
  return out ? 0 : graviks::platform::kWriteFailed;
}
