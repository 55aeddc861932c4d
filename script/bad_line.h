// SPDX-License-Identifier: MIT
// A bad script line, and the words of a script as its messages show them.
#pragma once

#include <string>
#include <string_view>

namespace graviks::script {

// A bad script line; the message says what is wrong with it.
struct BadLine {
  std::string message;
};

// A word as messages show it: control bytes and bytes that are not UTF-8 escaped (`\x00`), cut
// to its first 64 characters followed by an ellipsis.
std::string shown(std::string_view word);
// The word shown in quotes.
std::string quoted(std::string_view word);

}  // namespace graviks::script
