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

namespace graviks::script {
namespace {

void setBox(Box& box, std::string_view property, std::string_view value) {
  float* field = property == "left"     ? &box.left
                 : property == "top"    ? &box.top
                 : property == "width"  ? &box.width
                 : property == "height" ? &box.height
                                        : nullptr;
  if (field == nullptr) throw BadLine{"unknown property " + quoted(property)};
  *field = parseSingle(value);
}

// `set WHAT I X Y`: entry I of two tables side by side. Every word is read before anything changes.
template <typename T, std::size_t N>
void setEntries(const std::vector<std::string_view>& words, std::string_view what,
                std::array<T, N>& xs, std::array<T, N>& ys) {
  const auto i = static_cast<std::size_t>(parseWhole(words[2], what, 0, N - 1));
  const auto x = static_cast<T>(parseNumber(words[3]));
  const auto y = static_cast<T>(parseNumber(words[4]));
  xs[i] = x;
  ys[i] = y;
}

}  // namespace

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

void applySet(Game& game, const std::vector<std::string_view>& words, std::string_view line) {
  if (words.size() < 2) throw BadLine{"wrong number of words (expected 'set WHAT ...')"};
  const std::string_view what = words[1];
  Form1& f = game.form;
  GameState& v = game.vars;
  if (what == "ship") {
    expectWords(words, 4, "set ship left|top|width|height V");
    return setBox(f.Shape1, words[2], words[3]);
  }
  if (what == "line") {
    expectWords(words, 4, "set line x1|y1|x2|y2 V");
    float* field = words[2] == "x1"   ? &f.Line1.x1
                   : words[2] == "y1" ? &f.Line1.y1
                   : words[2] == "x2" ? &f.Line1.x2
                   : words[2] == "y2" ? &f.Line1.y2
                                      : nullptr;
    if (field == nullptr) throw BadLine{"unknown line property " + quoted(words[2])};
    *field = parseSingle(words[3]);
    return;
  }
  if (what == "bullet") {
    expectWords(words, 5, "set bullet I left|top V");
    Shape& b = f.bullet[static_cast<std::size_t>(parseWhole(words[2], "bullet", 0, 7))];
    if (words[3] != "left" && words[3] != "top") {
      throw BadLine{"unknown bullet property " + quoted(words[3])};
    }
    return setBox(b, words[3], words[4]);
  }
  if (what == "rock") {
    expectWords(words, 5, "set rock I left|top|width|height|visible V");
    Picture& r = f.rock[rockIndex(game, words[2])];
    if (words[3] == "visible") {
      r.visible = parseWhole(words[4], "visible", 0, 1) == 1;
      return;
    }
    return setBox(r, words[3], words[4]);
  }
  if (what == "rocks") {
    expectWords(words, 3, "set rocks N");
    const auto n = parseWhole(words[2], "rocks", 0, 32767);
    f.rock.resize(static_cast<std::size_t>(n), newRockElement());
    f.rocks.caption = text(static_cast<double>(n));
    return;
  }
  if (what == "caption") {
    if (words.size() < 4) throw BadLine{"wrong number of words (expected 'set caption NAME TEXT')"};
    Label* label = words[2] == "Ghosts"  ? &f.Ghosts
                   : words[2] == "Score" ? &f.Score
                   : words[2] == "Kills" ? &f.Kills
                   : words[2] == "Level" ? &f.Level
                                         : nullptr;
    if (label == nullptr) throw BadLine{"unknown caption " + quoted(words[2])};
    // The text is the rest of the line from its first word on, spaces after it included.
    const auto start = static_cast<std::size_t>(words[3].data() - line.data());
    label->caption = std::string(line.substr(start));
    return;
  }
  if (what == "levelPending") {
    expectWords(words, 3, "set levelPending 0|-1");
    const auto p = parseWhole(words[2], "levelPending", std::numeric_limits<std::int16_t>::min(),
                              std::numeric_limits<std::int16_t>::max());
    v.levelPending = p != 0 ? kTrue : kFalse;
    return;
  }
  if (what == "nextShot") {
    expectWords(words, 3, "set nextShot N");
    v.nextShot = static_cast<std::int16_t>(parseWhole(words[2], "nextShot", 0, 7));
    return;
  }
  if (what == "shotStep") {
    expectWords(words, 5, "set shotStep I X Y");
    return setEntries(words, "shot", v.shotStepX, v.shotStepY);
  }
  if (what == "flight") {
    expectWords(words, 6, "set flight TX TY SX SY");
    const double values[] = {parseNumber(words[2]), parseNumber(words[3]), parseNumber(words[4]),
                             parseNumber(words[5])};
    v.flightTargetX = values[0];
    v.flightTargetY = values[1];
    v.flightStepX = values[2];
    v.flightStepY = values[3];
    return;
  }
  if (what == "drift") {
    expectWords(words, 5, "set drift I A B");
    return setEntries(words, "drift entry", v.driftTableA, v.driftTableB);
  }
  throw BadLine{"unknown set form " + quoted(what)};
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
