// SPDX-License-Identifier: MIT
// Test fixtures: `set` lines applied to a game after start-up, from a file or from text. The
// games apply one when GRAVIKS_TEST_FIXTURE names a file (the page: when it is given one).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/state/game.h"

namespace graviks::script {

// Applies the text of a fixture, `set` lines, after start-up, with a file's limits (lines of at
// most kMaxLineBytes). Returns an empty string, or what went wrong ("line N: ...").
std::string applyFixture(Game& game, std::string_view text);
// Applies a file of `set` lines after start-up, putting each line applied in `applied` if given.
// Returns an empty string, or what went wrong ("line N: ...", or that the file cannot be read).
std::string applyFixtureFile(Game& game, const std::string& path,
                             std::vector<std::string>* applied = nullptr);

}  // namespace graviks::script
