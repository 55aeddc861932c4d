#include "script/script.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <limits>
#include <string>

#include "game/flight/flight.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"
#include "game/state/counters.h"
#include "game/state/floating_charconv.h"
#include "script/json.h"
#include "script/set_forms.h"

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

bool LineReader::next(std::string& line) {
  using Traits = std::streambuf::traits_type;
  line.clear();
  int c = in_.sbumpc();
  if (c == Traits::eof()) return false;
  ++number_;
  while (c != Traits::eof() && c != '\n') {
    // One byte past the bound may still be the '\r' of a "\r\n" ending.
    if (line.size() > kMaxLineBytes) throw BadLine{"line too long"};
    line.push_back(Traits::to_char_type(c));
    c = in_.sbumpc();
  }
  ended_ = c == '\n';
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineBytes) throw BadLine{"line too long"};
  return true;
}

void tick(Game& game, Timer timer) {
  switch (timer) {
    case Timer::kRocks:
      return MoveRocks_Timer(game);
    case Timer::kShots:
      return tmrFire_Timer(game);
    case Timer::kShip:
      return Timer1_Timer(game);
  }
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

namespace {

// Applies one line of a fixture: blank, a comment or a `set` line. Throws BadLine.
void applyFixtureLine(Game& game, std::string_view line, std::vector<std::string>* applied) {
  const auto words = splitWords(line);
  if (isBlank(words)) return;
  if (words[0] != "set") throw BadLine{"only 'set' lines belong in a fixture"};
  applySet(game, words, line);
  if (applied != nullptr) applied->emplace_back(line);
}

}  // namespace

// Splits the text itself: a string stream would bring the whole of iostreams into the browser
// build, which applies fixtures from text only.
std::string applyFixture(Game& game, std::string_view text) {
  long lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      if (line.size() > kMaxLineBytes) throw BadLine{"line too long"};
      applyFixtureLine(game, line, nullptr);
    } catch (const BadLine& bad) {
      return "line " + std::to_string(lineNumber) + ": " + bad.message;
    }
  }
  return {};
}

// Qualified below: std::quoted, found for a std::string by argument lookup, would be ambiguous.
std::string applyFixtureFile(Game& game, const std::string& path,
                             std::vector<std::string>* applied) {
  std::ifstream file(path);
  if (!file) return "cannot open fixture " + script::quoted(path);
  LineReader reader(*file.rdbuf());
  std::string line;
  try {
    while (reader.next(line)) applyFixtureLine(game, line, applied);
  } catch (const BadLine& bad) {
    return "line " + std::to_string(reader.number()) + ": " + bad.message;
  } catch (const std::ios_base::failure& e) {
    return "cannot read fixture " + script::quoted(path) + ": " + e.code().message();
  }
  return {};
}

}  // namespace graviks::script
