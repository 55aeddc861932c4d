// The scripted driver: the game with no window, one event a line, its effects as JSON lines.
#pragma once

#include <istream>
#include <ostream>

#include "editions/edition.h"

namespace graviks::script {

// Runs the script on a fresh game of the edition. Returns the exit status: 0 when the script
// ran to its end or the program ended, 2 for a bad line (reported on err with its number).
int runScript(const Edition& edition, std::istream& script, std::ostream& out, std::ostream& err);

}  // namespace graviks::script
