// SPDX-License-Identifier: MIT
#include "script/saved_game.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/state/counters.h"
#include "script/bad_line.h"
#include "script/json.h"
#include "script/words.h"

namespace graviks::script {
namespace {

// A header line reads as the key "graviks" followed by the other words of this text and the format
// number. Here splitWords gives 3 words, so the line must carry exactly 3 values, for example
// "saved game 1".
constexpr std::string_view kMagic = "graviks saved game";

// The counters the rules keep as caption text, in the order they are written.
struct Counter {
  // The key of the counter's line, which the writer writes and the reader expects, in the same
  // order.
  const char* name;
  Label Form1::*label;
  // The lowest count the reader accepts. Level is never below 1; the other counters may be 0.
  double least;
};
// The writer and the reader both walk this array, so a change in its order changes the file
// format.
constexpr std::array<Counter, 4> kCounters = {{{"Ghosts", &Form1::Ghosts, 0},
                                               {"Score", &Form1::Score, 0},
                                               {"Kills", &Form1::Kills, 0},
                                               {"Level", &Form1::Level, 1}}};

// Builds the text one line at a time. The value methods append to whichever line key() last
// opened, so a line can be filled by several calls.
class Writer {
 public:
  // Starts a line with its key.
  Writer& key(std::string_view k) {
    // The newline goes between lines, not after them. writeSavedGame adds the final one itself.
    if (!out.empty()) out += '\n';
    out += k;
    return *this;
  }
  template <typename T>
  Writer& number(T v) {
    out += ' ';
    appendNumber(out, v);
    return *this;
  }
  Writer& whole(std::int64_t v) {
    out += ' ';
    out += std::to_string(v);
    return *this;
  }
  Writer& word(std::string_view w) {
    out += ' ';
    out += w;
    return *this;
  }
  template <typename T, std::size_t N>
  Writer& numbers(const std::array<T, N>& values) {
    for (const T v : values) number(v);
    return *this;
  }

  std::string out;
};

// Reads the text line by line, each line a key and a fixed number of values, and checks each
// value as it is taken.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next line, which must be `key` and n values; returns the values.
  std::vector<std::string_view> line(std::string_view key, std::size_t n) {
    // The end is found before the checks, and number_ is counted first. A missing or cut line is
    // then reported at the number it would have had.
    const std::size_t end = text_.find('\n', pos_);
    ++number_;
    if (pos_ == text_.size()) fail("the file ends before '" + std::string(key) + "' (truncated)");
    // The writer ends every line with '\n', so text after the last newline can only be a cut-off
    // line.
    if (end == std::string_view::npos) fail("the last line is cut short (truncated)");
    // The bound is checked before splitWords, so an oversized line is never split into words.
    if (end - pos_ > kMaxSavedLineBytes) fail("a line too long");
    const std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    std::vector<std::string_view> words = splitWords(line);
    if (words.empty() || words[0] != key) {
      fail("expected '" + std::string(key) + "', found " +
           (words.empty() ? std::string("an empty line") : quoted(words[0])));
    }
    if (words.size() != n + 1) {
      fail("'" + std::string(key) + "' takes " + std::to_string(n) + " values, not " +
           std::to_string(words.size() - 1));
    }
    // Only the values are returned; the key has already been checked.
    words.erase(words.begin());
    // The line is rebuilt with single spaces. A tab, a doubled space, or a leading or trailing
    // blank makes it differ. For example, "Score  5" rebuilds as "Score 5" and is refused.
    std::string spaced(key);
    for (const std::string_view w : words) (spaced += ' ') += w;
    // One space between words and nothing else: a caption keeps no blank a reader could lose.
    if (spaced != line) fail("'" + std::string(key) + "': not spaced as this game writes it");
    return words;
  }

  bool atEnd() const { return pos_ == text_.size(); }

  [[noreturn]] void fail(const std::string& what) const { failAt(number_, what); }
  // This is static and takes a line number, so a check made after later lines have been read can
  // still name the line that caused it (loopsLine, rocksLine).
  [[noreturn]] static void failAt(long line, const std::string& what) {
    throw BadSave{"line " + std::to_string(line) + ": " + what};
  }
  long lineNumber() const { return number_; }

  // A number of type T, finite, written exactly as the writer writes it: the shortest text that
  // reads back as the value.
  template <typename T>
  T finite(std::string_view word, std::string_view what) const {
    T v{};
    try {
      // The value is parsed as a double and then narrowed to T. The round-trip check below
      // therefore compares against T's own shortest text.
      v = static_cast<T>(parseNumber(word));
    } catch (const BadLine&) {
      fail(std::string(what) + ": " + quoted(word) + " is not a number");
    }
    if (!std::isfinite(v)) fail(std::string(what) + ": " + quoted(word) + " is not finite");
    std::string written;
    appendNumber(written, v);
    // Text that parses but is not shortest is refused. For example, "0.10" or "1e0" read fine but
    // write back as "0.1" and "1", so they fail here.
    if (written != word) {
      fail(std::string(what) + ": " + quoted(word) + " is not written as this game writes it");
    }
    return v;
  }

  template <typename T, std::size_t N>
  std::array<T, N> finites(std::string_view key) {
    const auto words = line(key, N);
    std::array<T, N> values{};
    for (std::size_t i = 0; i < N; ++i) values[i] = finite<T>(words[i], key);
    return values;
  }

  // A whole number from lo to hi, in plain decimal digits.
  std::int64_t whole(std::string_view word, std::string_view what, std::int64_t lo,
                     std::int64_t hi) const {
    std::int64_t v = 0;
    try {
      // A BadLine from parseWhole is rethrown as BadSave, with this reader's line number.
      v = parseWhole(word, what, lo, hi);
    } catch (const BadLine& bad) {
      fail(bad.message);
    }
    // parseWhole accepts "1e2", "+5" and "100.0". Comparing against to_string refuses them: "1e2"
    // gives 100, whose text "100" differs.
    if (std::to_string(v) != word) {
      fail(std::string(what) + ": " + quoted(word) + " is not written as this game writes it");
    }
    return v;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  long number_ = 0;
};

void readHeader(Reader& in, const Edition& edition) {
  const std::size_t magicWords = splitWords(kMagic).size();
  std::vector<std::string_view> words;
  try {
    words = in.line("graviks", magicWords);
  } catch (const BadSave&) {
    throw BadSave{"not a saved game of this game"};
  }
  std::string magic = "graviks";
  // This joins every word except the last, which is the format number.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) magic += " " + std::string(words[i]);
  if (magic != kMagic) throw BadSave{"not a saved game of this game"};
  const std::string_view format = words.back();
  std::int64_t n = 0;
  try {
    n = parseWhole(format, "format", 1, std::numeric_limits<std::int32_t>::max());
  } catch (const BadLine&) {
    in.fail("unknown format " + quoted(format));
  }
  // A newer format is checked before an unknown one, so the message says which format the file
  // needs.
  if (n > kSavedGameFormat) {
    in.fail("saved by a later version of the game (format " + std::to_string(n) +
            "; this one reads format " + std::to_string(kSavedGameFormat) + ")");
  }
  // "+1" or "01" reads as 1 too, but was never written by this game.
  if (n != kSavedGameFormat || std::to_string(n) != format) {
    in.fail("unknown format " + quoted(format));
  }
  const std::string_view id = in.line("edition", 1)[0];
  if (id != edition.id) {
    in.fail("a game of the edition " + quoted(id) + ", not of " + quoted(edition.id));
  }
}

}  // namespace

// The keys are written in exactly the order readSavedGame reads them. Each key opens a line, and
// the following value calls fill it.
std::string writeSavedGame(const Game& game, OuterSize outer, std::uint64_t draws) {
  const Form1& f = game.form;
  const WindowVariables& v = game.vars;
  Writer w;
  // The magic text is used as the key, so the first line is "graviks saved game 1".
  w.key(kMagic).whole(kSavedGameFormat);
  w.key("edition").word(game.edition.id);
  w.key("draws").whole(static_cast<std::int64_t>(draws));
  w.key("outer").number(outer.width).number(outer.height);
  w.key("ship").number(f.Shape1.left).number(f.Shape1.top).number(f.Shape1.width);
  // This continues the ship line, because key() has not been called again.
  w.number(f.Shape1.height);
  w.key("line").number(f.Line1.x1).number(f.Line1.y1).number(f.Line1.x2).number(f.Line1.y2);
  w.key("bullets");
  // Each shot contributes left then top, which gives the 2 * kShots values the reader takes in
  // pairs.
  for (const Shape& b : f.bullet) w.number(b.left).number(b.top);
  w.key("shotStepX").numbers(v.shotStepX);
  w.key("shotStepY").numbers(v.shotStepY);
  w.key("flight").number(v.flightTargetX).number(v.flightTargetY);
  w.number(v.flightStepX).number(v.flightStepY);
  w.key("driftA").numbers(v.driftTableA);
  w.key("driftB").numbers(v.driftTableB);
  w.key("levelPending").whole(v.levelPending);
  w.key("nextShot").whole(v.nextShot);
  w.key("driftIndex").whole(v.driftIndex);
  w.key("loops").whole(v.rockIndex).whole(v.otherRockIndex).whole(v.shotIndex);
  w.whole(v.rockLoopIndex);
  // Counter captions are written as they stand. The reader checks that each is a plain whole
  // number.
  for (const Counter& c : kCounters) w.key(c.name).word((f.*c.label).caption);
  w.key("rocks").word(f.rocks.caption);
  for (const Picture& r : f.rock) {
    w.key("rock").number(r.left).number(r.top).number(r.width).number(r.height);
    // Visibility is written as 0 or 1, the only values the reader accepts.
    w.whole(r.visible ? 1 : 0);
  }
  w.key("end");
  // The reader requires a newline after every line, including "end".
  w.out += '\n';
  return std::move(w.out);
}

SavedGame readSavedGame(const Edition& edition, std::string_view contents) {
  // The size is bounded before any line is read, so the work is limited from the start.
  if (contents.size() > kMaxSavedGameBytes) throw BadSave{"too large to be a saved game"};
  Reader in(contents);
  readHeader(in, edition);
  SavedGame s;
  Form1& f = s.form;
  WindowVariables& v = s.vars;

  // The random source's position cannot lie before the draws Form_Load makes, nor beyond
  // kMaxSavedDraws.
  s.draws = static_cast<std::uint64_t>(in.whole(in.line("draws", 1)[0], "draws",
                                                static_cast<std::int64_t>(kLoadDraws),
                                                static_cast<std::int64_t>(kMaxSavedDraws)));
  const auto outer = in.finites<float, 2>("outer");
  if (outer[0] < 0 || outer[1] < 0) in.fail("outer: a size below 0");
  s.outer = {outer[0], outer[1]};
  const auto ship = in.finites<float, 4>("ship");
  f.Shape1.left = ship[0];
  f.Shape1.top = ship[1];
  f.Shape1.width = ship[2];
  f.Shape1.height = ship[3];
  // The fields are set before the check, but a failure throws and discards s.
  if (ship[2] < 0 || ship[3] < 0) in.fail("ship: a size below 0");
  const auto aim = in.finites<float, 4>("line");
  f.Line1 = {aim[0], aim[1], aim[2], aim[3]};
  const auto bullets = in.finites<float, 2 * kShots>("bullets");
  for (std::size_t i = 0; i < kShots; ++i) {
    f.bullet[i].left = bullets[2 * i];
    f.bullet[i].top = bullets[2 * i + 1];
  }
  v.shotStepX = in.finites<float, kShots>("shotStepX");
  v.shotStepY = in.finites<float, kShots>("shotStepY");
  const auto flight = in.finites<double, 4>("flight");
  v.flightTargetX = flight[0];
  v.flightTargetY = flight[1];
  v.flightStepX = flight[2];
  v.flightStepY = flight[3];
  v.driftTableA = in.finites<double, kDriftSlots>("driftA");
  v.driftTableB = in.finites<double, kDriftSlots>("driftB");
  v.levelPending = static_cast<std::int16_t>(
      in.whole(in.line("levelPending", 1)[0], "levelPending", kTrue, kFalse));
  v.nextShot =
      static_cast<std::int16_t>(in.whole(in.line("nextShot", 1)[0], "nextShot", 0, kShots - 1));
  v.driftIndex = static_cast<std::int16_t>(
      in.whole(in.line("driftIndex", 1)[0], "driftIndex", 0, kDriftSlots - 1));
  // Each loop counter stands where its loop last stopped: at most one past the last rock or shot.
  const auto loops = in.line("loops", 4);
  // The reader's line number right after reading "loops". It is kept because the level check on
  // these values comes only after the counter lines.
  const long loopsLine = in.lineNumber();
  // These bounds only keep the values within kMaxSavedRocks for now. The tighter bound depends on
  // Level, which is read later.
  v.rockIndex = in.whole(loops[0], "rockIndex", 0, kMaxSavedRocks + 1);
  v.otherRockIndex = in.whole(loops[1], "otherRockIndex", 0, kMaxSavedRocks + 1);
  v.shotIndex = in.whole(loops[2], "shotIndex", 0, kShots);
  v.rockLoopIndex = in.whole(loops[3], "rockLoopIndex", 0, kMaxSavedRocks + 1);

  // The counters as the rules write them: whole numbers in plain decimals.
  for (const Counter& c : kCounters) {
    Label& label = f.*c.label;
    label.caption = std::string(in.line(c.name, 1)[0]);
    // The caption is parsed as the rules parse it. It must be finite, whole, at least c.least, and
    // equal to its own shortest text: "05" or "2.0" are refused, and "0" is refused for Level.
    const double n = number(label);
    if (!std::isfinite(n) || n != std::trunc(n) || n < c.least || text(n) != label.caption) {
      in.fail(std::string(c.name) + ": " + quoted(label.caption) +
              " is not a count the game keeps");
    }
  }
  // What a level holds bounds the time a tick takes (kMaxSavedLevel) and the memory.
  if (number(f.Level) > static_cast<double>(kMaxSavedLevel)) {
    in.fail("Level: " + f.Level.caption + " is beyond level " + std::to_string(kMaxSavedLevel) +
            ", the highest a saved game is read at");
  }
  const auto level = static_cast<std::int64_t>(number(f.Level));
  // A level changes as its last piece goes: one short of that is the most a level's count holds.
  if (number(f.Ghosts) >= (number(f.Level) + 3) * 4) {
    in.fail("Ghosts: " + f.Ghosts.caption + " pieces are more than level " + f.Level.caption +
            " holds");
  }
  const auto vaporised = static_cast<std::int64_t>(number(f.Ghosts));
  // A loop's counter may stand one past the elements of the level before, which held fewer.
  for (const std::int64_t index : {v.rockIndex, v.otherRockIndex, v.rockLoopIndex}) {
    // At level 1, mostRockElements gives 31, so an index of up to 32 is accepted.
    if (index > mostRockElements(level) + 1) {
      Reader::failAt(loopsLine, "loops: " + std::to_string(index) + " is past the elements level " +
                                    f.Level.caption + " holds");
    }
  }

  const std::int64_t count =
      in.whole(in.line("rocks", 1)[0], "rocks", 0, std::numeric_limits<std::int64_t>::max());
  const long rocksLine = in.lineNumber();
  // At level 1, at most 31 rock lines may follow. Bounding the count first keeps a huge count from
  // driving the loop.
  if (count > mostRockElements(level)) {
    in.fail("rocks: " + std::to_string(count) + " elements are more than level " + f.Level.caption +
            " holds");
  }
  // The caption is rebuilt from the number, which matches the word that was read since whole() has
  // already checked its form.
  f.rocks.caption = text(static_cast<double>(count));
  f.rock.clear();
  std::int64_t inSight = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const auto words = in.line("rock", 5);
    Picture r;
    r.left = in.finite<float>(words[0], "rock");
    r.top = in.finite<float>(words[1], "rock");
    r.width = in.finite<float>(words[2], "rock");
    r.height = in.finite<float>(words[3], "rock");
    // A rock's drift step is divided by its size.
    if (!(r.width > 0 && r.height > 0)) in.fail("rock: a size of 0 or below");
    r.visible = in.whole(words[4], "visible", 0, 1) == 1;
    // Only visible rocks count toward the bound, and the check runs as each one is read.
    if (r.visible && ++inSight > mostPiecesInSight(level, vaporised)) {
      in.fail("rock: more pieces in sight than level " + f.Level.caption + " holds with " +
              f.Ghosts.caption + " vaporised");
    }
    f.rock.push_back(r);
  }
  // Each piece vaporised hides itself and the half that was made for it, and nothing else is
  // ever hidden within a level.
  if (count - inSight != 2 * vaporised) {
    Reader::failAt(rocksLine, "rocks: " + std::to_string(count - inSight) + " hidden, where the " +
                                  f.Ghosts.caption + " pieces vaporised in this level leave " +
                                  std::to_string(2 * vaporised));
  }
  // "end" takes no values, and nothing may follow its line.
  in.line("end", 0);
  if (!in.atEnd()) in.fail("more after the end");
  return s;
}

}  // namespace graviks::script
