// SPDX-License-Identifier: MIT
#include "script/bad_line.h"

#include "script/json.h"

namespace graviks::script {

std::string shown(std::string_view word) {
  // Enough to recognise a word by; a longer one is cut rather than flooding the terminal.
  constexpr std::size_t kShownCharacters = 64;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < word.size(); ++characters) {
    if (characters == kShownCharacters) return out + "…";
    const auto byte = static_cast<unsigned char>(word[i]);
    const std::size_t n = utf8SequenceLength(word.substr(i));
    if (n == 0 || byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      ++i;
    } else {
      out.append(word, i, n);
      i += n;
    }
  }
  return out;
}

std::string quoted(std::string_view word) {
  return "'" + shown(word) + "'";
}

}  // namespace graviks::script
