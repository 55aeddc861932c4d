// Reading script lines: words, numbers, and the `set` forms that put test fixtures in place.
// The headless driver runs whole scripts; the games read fixture files of `set` lines for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/game.h"

namespace graviks::script {

// A bad script line; the message says what is wrong with it.
struct BadLine {
  std::string message;
};

// A word as messages quote it.
std::string quoted(std::string_view word);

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

// Carries out a `set` line (words[0] is "set"); `line` is the whole line, for caption texts.
void applySet(Game& game, const std::vector<std::string_view>& words, std::string_view line);

// Applies the text of a fixture, `set` lines, after start-up. Returns an empty string, or what
// went wrong ("line N: ...").
std::string applyFixture(Game& game, std::string_view text);
// Applies a file of `set` lines after start-up. Returns an empty string, or what went wrong
// ("line N: ...", or that the file cannot be read).
std::string applyFixtureFile(Game& game, const std::string& path);

}  // namespace graviks::script
