// SPDX-License-Identifier: MIT
// The program's command line.
#pragma once

#include <optional>
#include <ostream>
#include <span>

#include "editions/edition.h"

namespace graviks::platform {

// How the player asked the game to start.
struct PlayOptions {
  bool fullScreen = false;      // --fullscreen
  bool continueGame = false;    // --continue: the kept game, not a new one
  const char* watch = nullptr;  // --watch FILE: the recording to watch, not a game to play
  const char* hall = nullptr;   // --hall URL: the hall of fame, in place of the settings' one
};

// Handles the command line (the arguments after the program's name). Returns the exit status
// when the program should stop here: after --version, --help or --scores (0, or 3 when out cannot
// take what they print), or a bad argument (2, with the usage on err). Nothing when the game
// should start, as `play` says.
std::optional<int> handleArguments(const Edition& edition, std::span<const char* const> args,
                                   std::ostream& out, std::ostream& err, PlayOptions& play);

}  // namespace graviks::platform
