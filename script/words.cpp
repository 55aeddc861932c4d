// SPDX-License-Identifier: MIT
#include "script/words.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "game/state/floating_charconv.h"

namespace graviks::script {

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A decimal number: digits with an optional sign, fraction and exponent, rounded to the nearest
// double as any decimal is, so one beyond the doubles' range becomes an infinity or a zero.
double parseNumber(std::string_view word) {
  const bool looksDecimal =
      !word.empty() && word.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
  double v = 0;
  if (looksDecimal) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (*first == '+' && last - first > 1 && first[1] != '-') ++first;
    auto [end, ec] = fromChars(first, last, v);
    if (end == last && ec == std::errc::result_out_of_range) {
      // fromChars leaves the value alone here; strtod rounds it, in the C locale whatever the
      // program's own.
      static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
      return strtod_l(std::string(first, last).c_str(), nullptr, c);
    }
    if (ec == std::errc() && end == last) return v;
  }
  throw BadLine{quoted(word) + " is not a number"};
}

float parseSingle(std::string_view word) {
  return static_cast<float>(parseNumber(word));
}

std::int64_t parseWhole(std::string_view word, std::string_view what, std::int64_t lo,
                        std::int64_t hi) {
  const double v = parseNumber(word);
  if (v != std::trunc(v)) {
    throw BadLine{std::string(what) + " " + shown(word) + " is not a whole number"};
  }
  if (v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
    throw BadLine{std::string(what) + " " + shown(word) + " is out of range (" +
                  std::to_string(lo) + " to " + std::to_string(hi) + ")"};
  }
  return static_cast<std::int64_t>(v);
}

bool isBlank(const std::vector<std::string_view>& words) {
  return words.empty() || words[0].front() == '#';
}

void expectWords(const std::vector<std::string_view>& words, std::size_t n,
                 std::string_view usage) {
  if (words.size() != n) {
    throw BadLine{"wrong number of words (expected '" + std::string(usage) + "')"};
  }
}

std::size_t rockIndex(const Game& game, std::string_view word) {
  const auto n = static_cast<std::int64_t>(game.form.rock.size());
  if (n == 0) throw BadLine{"rock " + shown(word) + " does not exist (no rocks)"};
  return static_cast<std::size_t>(parseWhole(word, "rock", 0, n - 1));
}

}  // namespace graviks::script
