// SPDX-License-Identifier: MIT
// The `set` forms that put a test fixture in place, one table of them. The parsing is driven by
// it, and tests/driver/set_forms_test.cpp holds the README, the manual page and the fuzzer's
// dictionary to it: a new form is a row here and a line in each of those.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "game/state/game.h"

namespace graviks::script {

// The words of a `set` line, "set" first.
using SetWords = std::vector<std::string_view>;

struct SetForm {
  std::string_view what;   // the word after `set`
  std::string_view usage;  // the whole form, as messages and the documents show it
  std::string_view puts;   // what it puts in place, as the documents say it
  std::size_t words;       // the words of the line, "set" included
  bool restIsText;         // the last word runs to the end of the line: at least `words` words
  // Reads every word, then puts the values in place; throws BadLine before changing anything.
  void (*apply)(Game& game, const SetWords& words, std::string_view line);
};

// Every form, in the order the documents list them.
std::span<const SetForm> setForms();

// Carries out a `set` line (words[0] is "set"); `line` is the whole line, for caption texts.
void applySet(Game& game, const SetWords& words, std::string_view line);

}  // namespace graviks::script
