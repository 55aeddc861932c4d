// SPDX-License-Identifier: MIT
// The words of a script line: splitting, numbers, whole numbers in a range, and the word count
// a command expects. Each throws BadLine with the message a bad word gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/state/game.h"
#include "script/bad_line.h"

namespace graviks::script {

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> splitWords(std::string_view line);
// True for a line with no command: blank, or a comment starting with '#'.
bool isBlank(const std::vector<std::string_view>& words);

// A decimal number (`-12`, `7087.5`, `1e3`).
double parseNumber(std::string_view word);
// A decimal number stored into a single-precision property.
float parseSingle(std::string_view word);
// A whole number from lo to hi; `what` names it in the message.
std::int64_t parseWhole(std::string_view word, std::string_view what, std::int64_t lo,
                        std::int64_t hi);

void expectWords(const std::vector<std::string_view>& words, std::size_t n, std::string_view usage);
// The index of an existing rock element.
std::size_t rockIndex(const Game& game, std::string_view word);

}  // namespace graviks::script
