// SPDX-License-Identifier: MIT
// The headless platform: the game with no window, driven by a script of one event a line, its
// effects printed as JSON lines.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "editions/edition.h"
#include "script/saved_game.h"

namespace graviks::platform {

// Exit statuses besides 0.
inline constexpr int kBadScript = 2;    // a bad line, or a script that cannot be read
inline constexpr int kWriteFailed = 3;  // the output cannot be written

// Runs the script on a fresh game of the edition. Returns the exit status: 0 when the script
// ran to its end or the program ended, kBadScript for a bad line (reported on err with its number)
// or a read error (reported naming the script as scriptName), kWriteFailed when out fails. With
// dumpAtEnd the state is printed once more when the run ends, even when the game itself ended it:
// how tests compare a recorded game that ended with the state its recording ends with. With
// endedAt, the number of the line whose event ended the program goes there (0 when none did): how
// the hall tells that nothing follows a game's end.
int runScript(const Edition& edition, std::istream& script, std::ostream& out, std::ostream& err,
              std::string_view scriptName = "the script", bool dumpAtEnd = false,
              std::uint64_t* endedAt = nullptr);

// Runs the script as runScript does, on the saved game `from` in place of a fresh game, and puts
// the game as it stands when the script ends in `saved` (left empty when the program ended): how
// tests hold a saved and continued game to the same game played without a stop.
int runScriptSaving(const Edition& edition, const script::SavedGame* from, std::istream& script,
                    std::ostream& out, std::ostream& err, std::string& saved);

}  // namespace graviks::platform
