// The game program: one window, its event loop, and the game reaching the platform through it.
#pragma once

#include <span>

#include "editions/edition.h"

namespace graviks::platform {

// Runs the program of the edition with the command-line arguments after its name. Returns its
// exit status, or does not return when the game ends the program.
int runProgram(const Edition& edition, std::span<const char* const> args);

}  // namespace graviks::platform
