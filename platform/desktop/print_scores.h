// SPDX-License-Identifier: MIT
// The desktop's best scores on the command line: --scores.
#pragma once

#include <ostream>

#include "editions/edition.h"

namespace graviks::platform {

// --scores: prints the edition's table on `out`; what the store has to say goes to `err`.
void printBestScores(const Edition& edition, std::ostream& out, std::ostream& err);

}  // namespace graviks::platform
