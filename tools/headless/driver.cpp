/*
 * Runs a text script against the game with no window: each line ticks a timer, routes a mouse
 * event, sets a field or dumps the state. Driver owns a HeadlessHost and a Game built on it, and
 * both append JSON lines to one string buffer that runScript hands in. Host events such as sounds
 * and message boxes are written as they happen, and a dump writes the whole state. Script words
 * are read by parseNumber and its wrappers, which throw BadLine; runScript catches it, drops that
 * line's partial output and stops. endProgram throws ProgramEnded, which ends the run normally.
 */
#include "tools/headless/driver.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/aim/aim.h"
#include "game/flight/flight.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"
#include "game/state/counters.h"
#include "game/state/game.h"
#include "platform/random.h"
#include "tools/headless/json.h"

namespace graviks::headless {
namespace {

// The window's outer size before any `outer` command: the client area plus a frame.
constexpr OuterSize kDefaultOuter{13860, 9630};

// Thrown by the host's endProgram to unwind from inside game code back to runScript, which treats
// it as the normal end of the script.
struct ProgramEnded {};

// A bad script line; the message says what is wrong with it.
struct BadLine {
  std::string message;
};

// The game's host for scripted runs: each sound, message box and program end becomes one JSON line
// appended to the shared output, and random numbers come from a RandomSource whose draw count dump
// reports.
class HeadlessHost final : public Host {
 public:
  // Both references are held, not copied, so edition and out must outlive the host; out is the
  // Driver's buffer, which runScript may cut back after a bad line.
  HeadlessHost(const Edition& edition, std::string& out) : edition_(edition), out_(out) {}

  float random() override { return random_.next(); }
  OuterSize outerSize() override { return outer; }

  void playSound(std::string_view file) override {
    out_ += R"({"event":"sound","file":)";
    appendString(out_, file);
    out_ += "}\n";
  }
  // The title is always the edition's program name; the prompt becomes the text.
  void messageBox(std::string_view prompt) override {
    out_ += R"({"event":"msgbox","title":)";
    appendString(out_, edition_.program);
    out_ += R"(,"text":)";
    appendString(out_, prompt);
    out_ += "}\n";
  }
  // The end event is written before the throw, so it stays in the output; the game code after the
  // call never runs.
  [[noreturn]] void endProgram() override {
    out_ += "{\"event\":\"end\"}\n";
    throw ProgramEnded{};
  }

  std::uint64_t draws() const { return random_.draws(); }

  // Public so the outer command can replace it; it starts at kDefaultOuter.
  OuterSize outer = kDefaultOuter;

 private:
  const Edition& edition_;
  std::string& out_;
  RandomSource random_;
};

// Splits on runs of spaces and tabs only, and never yields an empty word, so "  a\tb " gives "a"
// and "b". The words are views into line, which set caption relies on to find where its text
// starts.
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

std::string quoted(std::string_view word) {
  return "'" + std::string(word) + "'";
}

// A decimal number: digits with an optional sign, fraction and exponent.
double parseNumber(std::string_view word) {
  // The character check turns away words such as "inf" and "nan", which from_chars would otherwise
  // accept. For example "1e3" passes and gives 1000, while "12abc" fails here.
  const bool looksDecimal =
      !word.empty() && word.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
  double v = 0;
  if (looksDecimal) {
    const char* first = word.data();
    // from_chars does not accept a leading '+', so it is stepped over by hand.
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, word.data() + word.size(), v);
    // An out-of-range value such as "1e999" gets its own message; any other failure, or a word
    // read only in part such as "1.2.3", falls through to "is not a number".
    if (ec == std::errc::result_out_of_range) {
      throw BadLine{quoted(word) + " is out of range"};
    }
    if (ec == std::errc() && end == word.data() + word.size()) return v;
  }
  throw BadLine{quoted(word) + " is not a number"};
}

float parseSingle(std::string_view word) {
  return static_cast<float>(parseNumber(word));
}

// Accepts only whole values in [lo, hi], both ends included. Since it goes through parseNumber,
// "3.0" and "3e0" read as 3, while "3.5" is rejected with a message naming what and the range.
std::int64_t parseWhole(std::string_view word, std::string_view what, std::int64_t lo,
                        std::int64_t hi) {
  const double v = parseNumber(word);
  if (v != std::trunc(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
    throw BadLine{std::string(what) + " " + std::string(word) + " is out of range (" +
                  std::to_string(lo) + " to " + std::to_string(hi) + ")"};
  }
  return static_cast<std::int64_t>(v);
}

// Applies one script line at a time to the game. host_ is declared before game_ so it is built
// first, as game_ is constructed with a reference to it.
class Driver {
 public:
  Driver(const Edition& edition, std::string& out)
      : host_(edition, out), game_(edition, host_), out_(out) {
    // The form is loaded at construction, so whatever loading writes lands in the buffer before
    // the first script line's output.
    Form_Load(game_);
  }

  void run(std::string_view line) {
    const auto words = splitWords(line);
    // Blank lines and lines whose first word starts with '#' are skipped; front() always has a
    // character to read because splitWords yields no empty word.
    if (words.empty() || words[0].front() == '#') return;
    const std::string_view cmd = words[0];
    if (cmd == "tick") return tick(words);
    if (cmd == "move") {
      expectWords(words, 3, "move X Y");
      return routeMouseMove(game_, parseSingle(words[1]), parseSingle(words[2]));
    }
    if (cmd == "down") {
      expectWords(words, 4, "down B X Y");
      // The button is range-checked against std::int16_t before the cast, so an out-of-range value
      // is a script error, not a wrapped number.
      const auto button = static_cast<std::int16_t>(
          parseWhole(words[1], "button", std::numeric_limits<std::int16_t>::min(),
                     std::numeric_limits<std::int16_t>::max()));
      return routeMouseDown(game_, button, parseSingle(words[2]), parseSingle(words[3]));
    }
    if (cmd == "click-rock") {
      expectWords(words, 2, "click-rock I");
      return clickRock(game_, rockIndex(words[1]));
    }
    if (cmd == "outer") {
      expectWords(words, 3, "outer W H");
      host_.outer = {parseSingle(words[1]), parseSingle(words[2])};
      return;
    }
    if (cmd == "dump") {
      expectWords(words, 1, "dump");
      return dump();
    }
    if (cmd == "set") return set(words, line);
    throw BadLine{"unknown command " + quoted(cmd)};
  }

 private:
  // Requires exactly n words, the command itself included.
  static void expectWords(const std::vector<std::string_view>& words, std::size_t n,
                          std::string_view usage) {
    if (words.size() != n) {
      throw BadLine{"wrong number of words (expected '" + std::string(usage) + "')"};
    }
  }

  // Checks against the current number of rocks, which set rocks can change; with no rocks the
  // range would be 0 to -1, so that case gets its own message.
  std::size_t rockIndex(std::string_view word) const {
    const auto n = static_cast<std::int64_t>(game_.form.rock.size());
    if (n == 0) throw BadLine{"rock " + std::string(word) + " does not exist (no rocks)"};
    return static_cast<std::size_t>(parseWhole(word, "rock", 0, n - 1));
  }

  void tick(const std::vector<std::string_view>& words) {
    if (words.size() != 2 && words.size() != 3) {
      throw BadLine{"wrong number of words (expected 'tick rocks|shots|ship [N]')"};
    }
    // Each timer name maps to one game handler. Without a count the handler runs once, and a count
    // of 0 is allowed and runs nothing.
    void (*handler)(Game&) = nullptr;
    if (words[1] == "rocks") handler = MoveRocks_Timer;
    if (words[1] == "shots") handler = tmrFire_Timer;
    if (words[1] == "ship") handler = Timer1_Timer;
    if (handler == nullptr) throw BadLine{"unknown timer " + quoted(words[1])};
    const std::int64_t n = words.size() == 3 ? parseWhole(words[2], "count", 0,
                                                          std::numeric_limits<std::int32_t>::max())
                                             : 1;
    for (std::int64_t i = 0; i < n; ++i) handler(game_);
  }

  // Writes one value into the form or the game state. Every value is parsed before any field is
  // assigned, so a line that fails leaves the state as it was.
  void set(const std::vector<std::string_view>& words, std::string_view line) {
    if (words.size() < 2) throw BadLine{"wrong number of words (expected 'set WHAT ...')"};
    const std::string_view what = words[1];
    Form1& f = game_.form;
    GameState& v = game_.vars;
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
      // Bullets may only be moved, so width and height are turned away here even though setBox
      // would take them.
      Shape& b = f.bullet[static_cast<std::size_t>(parseWhole(words[2], "bullet", 0, 7))];
      if (words[3] != "left" && words[3] != "top") {
        throw BadLine{"unknown bullet property " + quoted(words[3])};
      }
      return setBox(b, words[3], words[4]);
    }
    if (what == "rock") {
      expectWords(words, 5, "set rock I left|top|width|height|visible V");
      Picture& r = f.rock[rockIndex(words[2])];
      if (words[3] == "visible") {
        r.visible = parseWhole(words[4], "visible", 0, 1) == 1;
        return;
      }
      return setBox(r, words[3], words[4]);
    }
    if (what == "rocks") {
      expectWords(words, 3, "set rocks N");
      const auto n = parseWhole(words[2], "rocks", 0, 32767);
      // Growing fills the new slots with newRockElement(), shrinking drops rocks from the end, and
      // the rocks caption is set from text(n) to match the new count.
      f.rock.resize(static_cast<std::size_t>(n), newRockElement());
      f.rocks.caption = text(static_cast<double>(n));
      return;
    }
    if (what == "caption") {
      if (words.size() < 4)
        throw BadLine{"wrong number of words (expected 'set caption NAME TEXT')"};
      Label* label = words[2] == "Ghosts"  ? &f.Ghosts
                     : words[2] == "Score" ? &f.Score
                     : words[2] == "Kills" ? &f.Kills
                     : words[2] == "Level" ? &f.Level
                                           : nullptr;
      if (label == nullptr) throw BadLine{"unknown caption " + quoted(words[2])};
      // The text is the rest of the line from its first word on.
      const auto start = static_cast<std::size_t>(words[3].data() - line.data());
      // The offset is valid because splitWords returns views into line itself. Inner spacing is
      // kept and trailing blanks are trimmed, so "set caption Score  12  34 " gives "12  34".
      std::string_view rest = line.substr(start);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
      label->caption = std::string(rest);
      return;
    }
    if (what == "levelPending") {
      expectWords(words, 3, "set levelPending 0|-1");
      const auto p = parseWhole(words[2], "levelPending", std::numeric_limits<std::int16_t>::min(),
                                std::numeric_limits<std::int16_t>::max());
      // Any nonzero value counts as true, so both -1 and, say, 5 store kTrue.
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
      const auto i = static_cast<std::size_t>(parseWhole(words[2], "shot", 0, 7));
      const float x = parseSingle(words[3]);
      const float y = parseSingle(words[4]);
      v.shotStepX[i] = x;
      v.shotStepY[i] = y;
      return;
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
      const auto i = static_cast<std::size_t>(parseWhole(words[2], "drift entry", 0, 15));
      const double a = parseNumber(words[3]);
      const double b = parseNumber(words[4]);
      v.driftTableA[i] = a;
      v.driftTableB[i] = b;
      return;
    }
    throw BadLine{"unknown set form " + quoted(what)};
  }

  // Shared by ship, bullet and rock boxes; the property name picks one of the four floats, and
  // anything else is a script error.
  static void setBox(Box& box, std::string_view property, std::string_view value) {
    float* field = property == "left"     ? &box.left
                   : property == "top"    ? &box.top
                   : property == "width"  ? &box.width
                   : property == "height" ? &box.height
                                          : nullptr;
    if (field == nullptr) throw BadLine{"unknown property " + quoted(property)};
    *field = parseSingle(value);
  }

  // Writes a complete JSON array of the N values; non-finite entries come out as strings through
  // appendNumber.
  template <typename T, std::size_t N>
  void appendArray(const std::array<T, N>& values) {
    out_ += '[';
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) out_ += ',';
      appendNumber(out_, values[i]);
    }
    out_ += ']';
  }

  // Opens an array with left and top, plus width and height when asked, but leaves it open: each
  // caller closes it, and rocks first append their visible flag.
  void appendBox(const Box& b, bool withSize) {
    out_ += '[';
    appendNumber(out_, b.left);
    out_ += ',';
    appendNumber(out_, b.top);
    if (withSize) {
      out_ += ',';
      appendNumber(out_, b.width);
      out_ += ',';
      appendNumber(out_, b.height);
    }
  }

  // Writes the whole observable state as one JSON object on a single line: edition settings,
  // window size, ship, line, bullet and rock positions, the five captions, the game variables and
  // the host's random draw count.
  void dump() {
    const Edition& e = game_.edition;
    const Form1& f = game_.form;
    const GameState& v = game_.vars;
    out_ += R"({"edition":)";
    appendString(out_, e.id);
    out_ += R"(,"title":)";
    appendString(out_, e.title);
    out_ += R"(,"intervals":{"rocks":)" + std::to_string(e.rocksIntervalMs) + R"(,"shots":)" +
            std::to_string(e.shotsIntervalMs) + R"(,"ship":)" + std::to_string(e.shipIntervalMs) +
            R"(},"outer":[)";
    appendNumber(out_, host_.outer.width);
    out_ += ',';
    appendNumber(out_, host_.outer.height);
    out_ += R"(],"ship":)";
    appendBox(f.Shape1, true);
    // The leading ']' closes the ship array that appendBox left open.
    out_ += R"(],"line":)";
    appendArray(std::array<float, 4>{f.Line1.x1, f.Line1.y1, f.Line1.x2, f.Line1.y2});
    out_ += R"(,"bullets":[)";
    for (std::size_t i = 0; i < f.bullet.size(); ++i) {
      if (i > 0) out_ += ',';
      appendBox(f.bullet[i], false);
      out_ += ']';
    }
    out_ += R"(],"rocks":[)";
    for (std::size_t i = 0; i < f.rock.size(); ++i) {
      if (i > 0) out_ += ',';
      appendBox(f.rock[i], true);
      // Each rock's array ends with its visible flag as 1 or 0, then the closing bracket.
      out_ += f.rock[i].visible ? ",1]" : ",0]";
    }
    out_ += R"(],"captions":{)";
    const std::pair<const char*, const Label*> captions[] = {{"rocks", &f.rocks},
                                                             {"Ghosts", &f.Ghosts},
                                                             {"Score", &f.Score},
                                                             {"Kills", &f.Kills},
                                                             {"Level", &f.Level}};
    bool first = true;
    for (const auto& [name, label] : captions) {
      if (!first) out_ += ',';
      first = false;
      appendString(out_, name);
      out_ += ':';
      appendString(out_, label->caption);
    }
    // levelPending goes out as its number, not as true or false.
    out_ += R"(},"levelPending":)" + std::to_string(v.levelPending) + R"(,"nextShot":)" +
            std::to_string(v.nextShot) + R"(,"shotStepX":)";
    appendArray(v.shotStepX);
    out_ += R"(,"shotStepY":)";
    appendArray(v.shotStepY);
    out_ += R"(,"flightTarget":)";
    appendArray(std::array<double, 2>{v.flightTargetX, v.flightTargetY});
    out_ += R"(,"flightStep":)";
    appendArray(std::array<double, 2>{v.flightStepX, v.flightStepY});
    out_ += R"(,"driftA":)";
    appendArray(v.driftTableA);
    out_ += R"(,"driftB":)";
    appendArray(v.driftTableB);
    out_ += R"(,"draws":)" + std::to_string(host_.draws()) + "}\n";
  }

  HeadlessHost host_;
  Game game_;
  std::string& out_;
};

}  // namespace

// Returns 0 when the script runs out or the program ends, and 2 at the first bad line, after
// writing the output of every earlier line and, on err, a message with the line number.
int runScript(const Edition& edition, std::istream& script, std::ostream& out, std::ostream& err) {
  std::string buffer;
  Driver driver(edition, buffer);
  std::string line;
  long lineNumber = 0;
  while (std::getline(script, line)) {
    ++lineNumber;
    // Drops a trailing carriage return so scripts with CRLF line endings read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Marks where this line's output begins, so it can be cut away if the line is bad.
    const std::size_t kept = buffer.size();
    try {
      driver.run(line);
    } catch (const BadLine& bad) {
      buffer.resize(kept);  // nothing of a bad line reaches the output
      out << buffer;
      out.flush();
      err << "graviks-headless: line " << lineNumber << ": " << bad.message << '\n';
      return 2;
    } catch (const ProgramEnded&) {
      // The end event is already in the buffer; later script lines are not run.
      break;
    }
    // Large runs print as they go instead of holding everything until the end.
    if (buffer.size() > (1u << 16)) {
      // Past 65536 bytes the buffer is written and emptied; a later bad line still drops only its
      // own output, since kept is taken afresh for each line.
      out << buffer;
      buffer.clear();
    }
  }
  out << buffer;
  out.flush();
  return 0;
}

}  // namespace graviks::headless
