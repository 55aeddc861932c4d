// SPDX-License-Identifier: MIT
#include "platform/headless/driver.h"

#include <algorithm>
#include <ios>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frame.h"
#include "platform/runner.h"
#include "script/bad_line.h"
#include "script/dump.h"
#include "script/json.h"
#include "script/line_reader.h"
#include "script/record.h"
#include "script/saved_game.h"
#include "script/timer_names.h"
#include "script/words.h"

namespace graviks::platform {
namespace {

using script::appendString;
using script::BadLine;
using script::expectWords;
using script::isRecordingHeader;
using script::LineReader;
using script::parseSingle;
using script::parseWhole;
using script::quoted;

struct ProgramEnded {};
// The command being run stops at a message box, as the recorded game did (`cut-at-box`).
struct CommandCut {};

// The driver's port: no screen, and what the game does for the player written to the output.
class HeadlessPort final : public Port {
 public:
  HeadlessPort(const Edition& edition, std::string& out) : edition_(edition), out_(out) {}

  OuterSize outerSize() override { return outer; }
  // Nothing is shown: the driver never presents.
  void show(const Frame&, const Frame&) override {}

  void playSound(std::string_view file) override {
    out_ += R"({"event":"sound","file":)";
    appendString(out_, file);
    out_ += "}\n";
  }
  void messageBox(std::string_view prompt) override {
    out_ += R"({"event":"msgbox","title":)";
    appendString(out_, edition_.program);
    out_ += R"(,"text":)";
    appendString(out_, prompt);
    out_ += "}\n";
    if (boxesBeforeCut > 0 && --boxesBeforeCut == 0) throw CommandCut{};
  }
  [[noreturn]] void end() override {
    out_ += "{\"event\":\"end\"}\n";
    throw ProgramEnded{};
  }
  // The script brings the ticks, and its game never waits nor pauses; it hears nothing.
  void runTimers(bool) override {}
  void soundLevel(double) override {}

  OuterSize outer = kDefaultOuterSize;  // until an `outer` command
  std::int64_t boxesBeforeCut = 0;      // the command being run stops at this box; 0: never

 private:
  const Edition& edition_;
  std::string& out_;
};

class Driver {
 public:
  Driver(const Edition& edition, const script::SavedGame* from, std::string& out)
      : port_(edition, out), runner_(edition, port_), out_(out) {
    // The driver replays recordings; it makes none.
    runner_.recordNothing();
    if (from == nullptr) return;
    runner_.continueFrom(*from);
    port_.outer = from->outer;
  }

  void run(std::string_view line) {
    const auto words = script::splitWords(line);
    if (script::isBlank(words)) return;
    if (words[0] == "cut-at-box") {
      expectWords(words, 2, "cut-at-box N");
      cutAtBox_ = parseWhole(words[1], "box", 1, std::numeric_limits<std::int32_t>::max());
      return;
    }
    port_.boxesBeforeCut = std::exchange(cutAtBox_, 0);
    try {
      runCommand(words, line);
    } catch (const CommandCut&) {
      // The rest of the command never ran in the recorded game.
    }
    port_.boxesBeforeCut = 0;
  }

  void dumpState() {
    script::appendDump(out_, runner_.game(), port_.outer, runner_.draws());
    out_ += '\n';
  }

  std::string saved() const {
    return script::writeSavedGame(runner_.game(), port_.outer, runner_.draws());
  }

 private:
  void runCommand(const std::vector<std::string_view>& words, std::string_view line) {
    const std::string_view cmd = words[0];
    if (cmd == "tick") return tick(words);
    if (cmd == "move") {
      expectWords(words, 3, "move X Y");
      // Word by word, so that an error names the first bad one.
      const float x = parseSingle(words[1]);
      const float y = parseSingle(words[2]);
      return runner_.mouseMove(x, y);
    }
    if (cmd == "down") {
      expectWords(words, 4, "down B X Y");
      // Any 16-bit code: those of no button reach the handlers as any other press does.
      const auto button = static_cast<MouseButton>(
          parseWhole(words[1], "button", std::numeric_limits<std::int16_t>::min(),
                     std::numeric_limits<std::int16_t>::max()));
      const float x = parseSingle(words[2]);
      const float y = parseSingle(words[3]);
      return runner_.mouseDown(button, x, y);
    }
    if (cmd == "click-rock") {
      expectWords(words, 2, "click-rock I");
      // A click is a press of the left button.
      return runner_.pressRock(MouseButton::kLeft, static_cast<std::int64_t>(script::rockIndex(
                                                       runner_.game(), words[1])));
    }
    if (cmd == "outer") {
      expectWords(words, 3, "outer W H");
      port_.outer = {parseSingle(words[1]), parseSingle(words[2])};
      return;
    }
    if (cmd == "dump") {
      expectWords(words, 1, "dump");
      return dumpState();
    }
    if (cmd == "set") return runner_.set(words, line);
    throw BadLine{"unknown command " + quoted(cmd)};
  }

  void tick(const std::vector<std::string_view>& words) {
    if (words.size() != 2 && words.size() != 3) {
      throw BadLine{"wrong number of words (expected 'tick rocks|shots|ship [N]')"};
    }
    const auto& names = script::kTimerNames;
    const auto name = std::find(names.begin(), names.end(), words[1]);
    if (name == names.end()) throw BadLine{"unknown timer " + quoted(words[1])};
    const auto timer = static_cast<Timer>(name - names.begin());
    const std::int64_t n = words.size() == 3 ? parseWhole(words[2], "count", 0,
                                                          std::numeric_limits<std::int32_t>::max())
                                             : 1;
    for (std::int64_t i = 0; i < n; ++i) runner_.tick(timer);
  }

  HeadlessPort port_;
  GameRunner runner_;
  std::string& out_;
  std::int64_t cutAtBox_ = 0;  // from a `cut-at-box` line, for the next command
};

}  // namespace

namespace {

int run(const Edition& edition, const script::SavedGame* from, std::istream& script,
        std::ostream& out, std::ostream& err, std::string_view scriptName, bool dumpAtEnd,
        std::string* saved, std::uint64_t* endedAt) {
  std::string buffer;
  Driver driver(edition, from, buffer);
  // Writes what the buffer holds; false when the output cannot take it.
  const auto write = [&] {
    out << buffer;
    out.flush();
    buffer.clear();
    if (out) return true;
    err << "graviks-headless: cannot write the output\n";
    return false;
  };
  LineReader reader(*script.rdbuf());
  std::string line;
  bool recording = false;
  try {
    while (reader.next(line)) {
      // A recording is written in whole lines: one without its line ending was cut off as it was
      // written, and may read as another valid line ("tick shots 1" of "tick shots 12").
      if (reader.number() == 1) recording = isRecordingHeader(line);
      if (recording && !reader.ended()) throw BadLine{"the recording ends part-way through a line"};
      const std::size_t kept = buffer.size();
      try {
        driver.run(line);
      } catch (const BadLine&) {
        buffer.resize(kept);  // nothing of a bad line reaches the output
        throw;
      }
      // Large runs print as they go instead of holding everything until the end.
      if (buffer.size() > (1u << 16) && !write()) return kWriteFailed;
    }
  } catch (const BadLine& bad) {
    if (!write()) return kWriteFailed;
    err << "graviks-headless: line " << reader.number() << ": " << bad.message << '\n';
    return kBadScript;
  } catch (const ProgramEnded&) {
    // The script ends with the program, whatever comes after; the game has nothing to save.
    saved = nullptr;
    if (endedAt != nullptr) *endedAt = static_cast<std::uint64_t>(reader.number());
  } catch (const std::ios_base::failure& e) {
    // The end of what could be read is not the end of the script.
    if (!write()) return kWriteFailed;
    err << "graviks-headless: cannot read " << scriptName << ": " << e.code().message() << '\n';
    return kBadScript;
  }
  if (dumpAtEnd) driver.dumpState();
  if (saved != nullptr) *saved = driver.saved();
  return write() ? 0 : kWriteFailed;
}

}  // namespace

int runScript(const Edition& edition, std::istream& script, std::ostream& out, std::ostream& err,
              std::string_view scriptName, bool dumpAtEnd, std::uint64_t* endedAt) {
  if (endedAt != nullptr) *endedAt = 0;
  return run(edition, nullptr, script, out, err, scriptName, dumpAtEnd, nullptr, endedAt);
}

int runScriptSaving(const Edition& edition, const script::SavedGame* from, std::istream& script,
                    std::ostream& out, std::ostream& err, std::string& saved) {
  saved.clear();
  return run(edition, from, script, out, err, "the script", false, &saved, nullptr);
}

}  // namespace graviks::platform
