// SPDX-License-Identifier: MIT
// The entry point of both programs. GRAVIKS_EDITION, set by the build, names the edition's row of
// the editions table, and GRAVIKS_SOUNDS what opens its sounds (nullptr for none).
#include <span>

#include "editions/edition.h"
#include "platform/sdl/i_main.h"

int main(int argc, char** argv) {
  const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
  return graviks::platform::runProgram(graviks::GRAVIKS_EDITION, args, GRAVIKS_SOUNDS);
}
