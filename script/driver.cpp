/*
 * Runs a script against a game with no window. runScript reads the script line by line, and
 * Driver::run sends each command to the game's handlers. HeadlessHost turns the game's calls back
 * to its host (sounds, message boxes, the program's end) into JSON lines. The host and the driver
 * both append to one string buffer, which runScript writes out in chunks between lines. A bad line
 * throws BadLine, and the buffer is cut back to where that line began; endProgram throws
 * ProgramEnded, which stops the run and keeps everything written so far.
 */
#include "script/driver.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/aim/orders.h"
#include "game/flight/flight.h"
#include "game/rocks/rocks.h"
#include "game/shots/shots.h"
#include "game/state/counters.h"
#include "game/state/game.h"
#include "game/state/random.h"
#include "script/json.h"
#include "script/script.h"

namespace graviks::script {
namespace {

// Thrown by endProgram to unwind out of whichever game handler called it; runScript catches it and
// stops reading lines.
struct ProgramEnded {};

class HeadlessHost final : public Host {
 public:
  HeadlessHost(const Edition& edition, std::string& out) : edition_(edition), out_(out) {}

  // Draws from the host's own RandomSource, so a run's numbers depend only on the script; draws()
  // reports how many were taken, for the dump.
  float random() override { return random_.next(); }
  OuterSize outerSize() override { return outer; }

  // Each host call becomes one JSON line in the shared buffer, such as
  // {"event":"sound","file":...}, in the order the game makes the calls.
  void playSound(std::string_view file) override {
    out_ += R"({"event":"sound","file":)";
    appendString(out_, file);
    out_ += "}\n";
  }
  // The box's title is the edition's program name; the prompt is escaped by appendString.
  void messageBox(std::string_view prompt) override {
    out_ += R"({"event":"msgbox","title":)";
    appendString(out_, edition_.program);
    out_ += R"(,"text":)";
    appendString(out_, prompt);
    out_ += "}\n";
  }
  // The end line is written before the throw, so it survives: runScript cuts the buffer back only
  // for BadLine.
  [[noreturn]] void endProgram() override {
    out_ += "{\"event\":\"end\"}\n";
    throw ProgramEnded{};
  }

  std::uint64_t draws() const { return random_.draws(); }

  OuterSize outer = kDefaultOuterSize;  // until an `outer` command

 private:
  const Edition& edition_;
  std::string& out_;
  RandomSource random_;
};

class Driver {
 public:
  // host_ is declared before game_, so it is built first and the game can take it. Form_Load runs
  // start-up here, so whatever it emits comes before the output of the first script line.
  Driver(const Edition& edition, std::string& out)
      : host_(edition, out), game_(edition, host_), out_(out) {
    Form_Load(game_);
  }

  // For every command handled here, all arguments are parsed before the game is called, so a line
  // refused by expectWords or by a parse leaves the game as it was.
  void run(std::string_view line) {
    const auto words = splitWords(line);
    if (isBlank(words)) return;
    const std::string_view cmd = words[0];
    if (cmd == "tick") return tick(words);
    if (cmd == "move") {
      expectWords(words, 3, "move X Y");
      // Word by word, so that an error names the first bad one.
      const float x = parseSingle(words[1]);
      const float y = parseSingle(words[2]);
      return routeMouseMove(game_, x, y);
    }
    if (cmd == "down") {
      expectWords(words, 4, "down B X Y");
      // Any 16-bit code: those of no button reach the handlers as any other press does.
      const auto button = static_cast<MouseButton>(
          parseWhole(words[1], "button", std::numeric_limits<std::int16_t>::min(),
                     std::numeric_limits<std::int16_t>::max()));
      const float x = parseSingle(words[2]);
      const float y = parseSingle(words[3]);
      return routeMouseDown(game_, button, x, y);
    }
    if (cmd == "click-rock") {
      expectWords(words, 2, "click-rock I");
      // A click is a press of the left button.
      return pressRock(game_, MouseButton::kLeft,
                       static_cast<std::int64_t>(rockIndex(game_, words[1])));
    }
    if (cmd == "outer") {
      expectWords(words, 3, "outer W H");
      // Only the size the host reports changes; the game sees it the next time it calls outerSize.
      host_.outer = {parseSingle(words[1]), parseSingle(words[2])};
      return;
    }
    if (cmd == "dump") {
      expectWords(words, 1, "dump");
      return dump();
    }
    if (cmd == "set") return applySet(game_, words, line);
    throw BadLine{"unknown command " + quoted(cmd)};
  }

 private:
  // Runs one timer's handler N times in a row, with N from 0 to the largest 32-bit value and 1
  // when left out. For example, `tick rocks 3` calls MoveRocks_Timer three times, and `tick ship
  // 0` calls nothing.
  void tick(const std::vector<std::string_view>& words) {
    if (words.size() != 2 && words.size() != 3) {
      throw BadLine{"wrong number of words (expected 'tick rocks|shots|ship [N]')"};
    }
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

  template <typename T, std::size_t N>
  void appendArray(const std::array<T, N>& values) {
    out_ += '[';
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) out_ += ',';
      appendNumber(out_, values[i]);
    }
    out_ += ']';
  }

  // Leaves the bracket open so that callers can add to it. The ship's box is closed by the next
  // literal's `]`, a bullet's by a bare `]`, and a rock's after its visible flag.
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

  // Fields come in a fixed order, so equal states give equal text.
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
      // A rock shows as [left,top,width,height,visible], the flag being 1 or 0.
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
    // How many numbers the host's random source has yielded.
    out_ += R"(,"draws":)" + std::to_string(host_.draws()) + "}\n";
  }

  HeadlessHost host_;
  Game game_;
  std::string& out_;
};

}  // namespace

// Output stays in buffer until it passes 64 KiB and is written out only between lines, so the
// output of a bad line can still be taken back.
int runScript(const Edition& edition, std::istream& script, std::ostream& out, std::ostream& err) {
  std::string buffer;
  Driver driver(edition, buffer);
  std::string line;
  long lineNumber = 0;
  while (std::getline(script, line)) {
    ++lineNumber;
    // Strips the '\r' of a "\r\n" ending, so a script with CRLF line endings reads the same as one
    // with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Where this line's output begins. The buffer is flushed only after run returns, so this
    // offset stays valid while the line runs.
    const std::size_t kept = buffer.size();
    try {
      driver.run(line);
    } catch (const BadLine& bad) {
      buffer.resize(kept);  // nothing of a bad line reaches the output
      // Output from the lines before the bad one is still written, and then the exit status is 2.
      out << buffer;
      out.flush();
      err << "graviks-headless: line " << lineNumber << ": " << bad.message << '\n';
      return 2;
    } catch (const ProgramEnded&) {
      // The end event is already in the buffer; it and everything before it are written below,
      // with status 0.
      break;
    }
    // Large runs print as they go instead of holding everything until the end.
    if (buffer.size() > (1u << 16)) {
      out << buffer;
      buffer.clear();
    }
  }
  out << buffer;
  out.flush();
  return 0;
}

}  // namespace graviks::script
