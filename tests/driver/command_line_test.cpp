// SPDX-License-Identifier: MIT
// graviks-headless through its command line: the dump, the set forms, the options, the events
// and every way a run can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "script/set_forms.h"
#include "tests/driver/run.h"

namespace graviks::driver_test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The shortest text that reads back to exactly v, as std::to_chars writes it.
template <typename T>
std::string shortest(T v) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

json lastDump(const Outcome& run) {
  const auto lines = run.lines();
  if (lines.empty()) return json();
  return json::parse(lines.back());
}

TEST(Dump, StartUpStateWithItsKeysInOrder) {
  const Outcome run = runScript("dump\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.lines().size(), 1u);
  const ordered_json dump = ordered_json::parse(run.lines()[0]);
  std::vector<std::string> keys;
  for (const auto& item : dump.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"edition", "title", "intervals", "outer", "ship",
                                            "line", "bullets", "rocks", "captions", "levelPending",
                                            "nextShot", "shotStepX", "shotStepY", "flightTarget",
                                            "flightStep", "driftA", "driftB", "draws"}));
  std::vector<std::string> captionKeys;
  for (const auto& item : dump["captions"].items()) captionKeys.push_back(item.key());
  EXPECT_EQ(captionKeys, (std::vector<std::string>{"rocks", "Ghosts", "Score", "Kills", "Level"}));

  EXPECT_EQ(dump["edition"], "sound");
  EXPECT_EQ(dump["title"], "Zorvex vs. Graviks by Tavin Brevolt aka Quarn (version 1.06)");
  EXPECT_EQ(dump["intervals"], ordered_json::parse(R"({"rocks":100,"shots":15,"ship":10})"));
  EXPECT_EQ(dump["outer"], ordered_json::parse("[13860,9630]"));
  EXPECT_EQ(dump["ship"], ordered_json::parse("[6840,4080,495,495]"));
  EXPECT_EQ(dump["line"], ordered_json::parse("[7080,4320,6480,4320]"));
  EXPECT_EQ(dump["bullets"],
            ordered_json::parse("[[3840,8880],[3960,8880],[4080,8880],[4200,8880],"
                                "[4320,8880],[4440,8880],[4560,8880],[4680,8880]]"));
  EXPECT_EQ(dump["rocks"], ordered_json::parse("[[0,0,2265,2355,1],[120,6240,2265,2355,1],"
                                               "[11400,0,2265,2355,1],[11520,6240,2265,2355,1]]"));
  EXPECT_EQ(
      dump["captions"],
      ordered_json::parse(R"({"rocks":"4","Ghosts":"0","Score":"0","Kills":"0","Level":"1"})"));
  EXPECT_EQ(dump["levelPending"], 0);
  EXPECT_EQ(dump["nextShot"], 0);
  EXPECT_EQ(dump["shotStepX"], ordered_json::parse("[0,0,0,0,0,0,0,0]"));
  EXPECT_EQ(dump["shotStepY"], ordered_json::parse("[0,0,0,0,0,0,0,0]"));
  EXPECT_EQ(dump["flightTarget"], ordered_json::parse("[7087.5,4327.5]"));
  EXPECT_EQ(dump["flightStep"], ordered_json::parse("[0,0]"));
  EXPECT_EQ(dump["draws"], 16);
}

TEST(Dump, DriftTablesPrintedAsTheShortestExactText) {
  const Outcome run = runScript("dump\n");
  // The tables from the first sixteen draws of std::mt19937 with its default seed.
  std::mt19937 engine;
  std::string a = R"("driftA":[)";
  std::string b = R"("driftB":[)";
  for (int i = 0; i < 16; ++i) {
    const float r = std::ldexp(static_cast<float>(engine() >> 8), -24);
    const double ai = std::floor(static_cast<double>(r) * 100000 + 1);
    const char* sep = i == 0 ? "" : ",";
    a += sep + shortest(ai);
    b += sep + shortest(std::sqrt(ai * ai + 10000000000.0));
  }
  EXPECT_NE(run.out.find(a + "]," + b + "]"), std::string::npos) << run.out;
}

TEST(Dump, ControlPropertiesPrintAsShortestSinglePrecisionText) {
  const Outcome run = runScript(
      "set rock 0 left 1000\nset rock 0 top 1000\nset drift 0 50000 111803.40\n"
      "tick rocks\nset flight 0.1 0 0 0\nset ship left 0.1\ndump\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string left = shortest(static_cast<float>(1000 + 50000 / 2265.0));
  const std::string top = shortest(static_cast<float>(1000 + 111803.40 / 2355.0));
  EXPECT_EQ(left, "1022.0751");
  EXPECT_NE(run.out.find("[[" + left + "," + top + ",2265,2355,1]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"("ship":[0.1,4080,495,495])"), std::string::npos);
  EXPECT_NE(run.out.find(R"("flightTarget":[0.1,0])"), std::string::npos);
}

TEST(Dump, NonFiniteValuesPrintAsStrings) {
  const Outcome run = runScript("set ship left 1e39\nset ship width -1e39\ntick ship\ndump\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const json dump = lastDump(run);
  EXPECT_EQ(dump["ship"][0], "inf");
  EXPECT_EQ(dump["ship"][2], "-inf");
  EXPECT_EQ(dump["line"][0], "nan");  // -inf x 0.5 + inf
}

TEST(Dump, SilentEdition) {
  const Outcome run = runScript("dump\n", {"--edition", "silent"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json dump = lastDump(run);
  EXPECT_EQ(dump["edition"], "silent");
  EXPECT_EQ(dump["title"], "Form1");
  EXPECT_EQ(dump["intervals"], json::parse(R"({"rocks":100,"shots":25,"ship":25})"));
  EXPECT_EQ(dump["draws"], 16);
}

TEST(Dump, EditionsStartFromTheSameState) {
  json sound = lastDump(runScript("dump\n", {"--edition", "sound"}));
  json silent = lastDump(runScript("dump\n", {"--edition", "silent"}));
  for (const char* key : {"edition", "title", "intervals"}) {
    sound.erase(key);
    silent.erase(key);
  }
  EXPECT_EQ(sound, silent);
}

TEST(Script, ReadFromStandardInputWhenNoFileIsGiven) {
  const Outcome run = runDriver({}, "dump\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lastDump(run)["draws"], 16);
}

TEST(Script, BlankLinesCommentsAndTabsAreAccepted) {
  const Outcome run = runScript("\n   \n# a comment\n  # another\nset\tnextShot \t 3\n\tdump\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.lines().size(), 1u);
  EXPECT_EQ(lastDump(run)["nextShot"], 3);
}

TEST(Script, EverySetForm) {
  const std::string script =
      "set ship left 1\nset ship top 2\nset ship width 3\nset ship height 4\n"
      "set line x1 5\nset line y1 6\nset line x2 7\nset line y2 8\n"
      "set bullet 7 left 9\nset bullet 7 top -10\n"
      "set rocks 6\n"
      "set rock 5 left 11\nset rock 5 top 12\nset rock 5 width 13\nset rock 5 height 14\n"
      "set rock 5 visible 1\nset rock 0 visible 0\n"
      "set caption Score 12 and 34\nset caption Ghosts 3 \t\nset caption Kills 7\n"
      "set caption Level 4090\n"
      "set levelPending 5\nset nextShot 7\nset shotStep 2 1.5 -2\n"
      "set flight 16777217 2 3 4\nset drift 15 7 8\nouter 1500 1600\n"
      "set ship left 16777217\ndump\n";
  // Each form of the table has its case here.
  std::set<std::string> used;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("set ", 0) == 0) used.insert(line.substr(4, line.find(' ', 4) - 4));
  }
  for (const script::SetForm& form : script::setForms()) {
    EXPECT_TRUE(used.count(std::string(form.what))) << "no case of " << form.usage;
  }
  const Outcome run = runScript(script);
  ASSERT_EQ(run.status, 0) << run.err;
  const json d = lastDump(run);
  EXPECT_EQ(d["ship"], json::parse("[16777216,2,3,4]"));  // rounded to single precision
  EXPECT_EQ(d["line"], json::parse("[5,6,7,8]"));
  EXPECT_EQ(d["bullets"][7], json::parse("[9,-10]"));
  EXPECT_EQ(d["rocks"], json::parse("[[0,0,2265,2355,0],[120,6240,2265,2355,1],"
                                    "[11400,0,2265,2355,1],[11520,6240,2265,2355,1],"
                                    "[0,0,2265,2355,0],[11,12,13,14,1]]"));
  EXPECT_EQ(d["captions"], json::parse(R"({"rocks":"6","Ghosts":"3 \t","Score":"12 and 34",)"
                                       R"("Kills":"7","Level":"4090"})"));
  EXPECT_EQ(d["levelPending"], -1);
  EXPECT_EQ(d["nextShot"], 7);
  EXPECT_EQ(d["shotStepX"][2], 1.5);
  EXPECT_EQ(d["shotStepY"][2], -2);
  EXPECT_EQ(d["flightTarget"], json::parse("[16777217,2]"));  // double precision
  EXPECT_EQ(d["flightStep"], json::parse("[3,4]"));
  EXPECT_EQ(d["driftA"][15], 7);
  EXPECT_EQ(d["driftB"][15], 8);
  EXPECT_EQ(d["outer"], json::parse("[1500,1600]"));
}

// A form with a word too few, or one too many, is shown in full in the message.
TEST(Script, AWrongNumberOfWordsShowsTheSetForm) {
  for (const script::SetForm& form : script::setForms()) {
    std::string line = std::string(form.usage);
    const std::string expected =
        "graviks-headless: line 1: wrong number of words (expected '" + line + "')\n";
    const std::string tooFew = line.substr(0, line.rfind(' '));
    EXPECT_EQ(runScript(tooFew + "\n").err, expected) << tooFew;
    if (!form.restIsText) {
      EXPECT_EQ(runScript(line + " 1\n").err, expected) << line << " 1";
    }
  }
}

// Every decimal is a number, rounded to the nearest double: past the doubles' range that is an
// infinity or a zero, and a single-precision property rounds again.
TEST(Script, DecimalsBeyondTheDoublesRoundToInfinityOrZero) {
  const Outcome run = runScript(
      "set flight 1e400 -1e400 1e-400 +5\nset ship left 1e39\nset ship top -4.9e-324\n"
      "set drift 0 4.9e-324 1e308\ndump\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const json d = lastDump(run);
  EXPECT_EQ(d["flightTarget"], json::parse(R"(["inf","-inf"])"));
  EXPECT_EQ(d["flightStep"], json::parse("[0,5]"));
  EXPECT_EQ(d["ship"][0], "inf");
  EXPECT_EQ(d["ship"][1], 0);
  EXPECT_EQ(d["driftA"][0], 4.9e-324);
  EXPECT_EQ(d["driftB"][0], 1e308);
}

// A line with two bad words names the first, whichever compiler built the driver.
TEST(BadLines, NameTheFirstBadWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"move a b", "'a' is not a number"},
      {"down 1 y z", "'y' is not a number"},
      {"outer p q", "'p' is not a number"},
      {"set flight 1 r s t", "'r' is not a number"},
      {"set drift 0 +-1 u", "'+-1' is not a number"},
  };
  for (const auto& [line, message] : cases) {
    const Outcome run = runScript(std::string(line) + "\n");
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.err, std::string("graviks-headless: line 1: ") + message + "\n") << line;
  }
}

// The message says what is wrong, showing each word with its control bytes escaped and cut to 64
// characters.
TEST(BadLines, SayWhatIsWrong) {
  const std::string longWord(100000, 'w');
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += "\u00e9";
  const std::pair<std::string, std::string> cases[] = {
      {"tick rocks 1.5", "count 1.5 is not a whole number"},
      {"set rocks 2.25", "rocks 2.25 is not a whole number"},
      {"tick rocks 1e10", "count 1e10 is out of range (0 to 2147483647)"},
      {std::string("jump\0\x01\x7f\xff!", 9), "unknown command 'jump\\x00\\x01\\x7f\\xff!'"},
      {"move 1 \x1b[2J", "'\\x1b[2J' is not a number"},
      {"set caption " + longWord + " x", "unknown caption '" + std::string(64, 'w') + "\u2026'"},
      {"tick " + accents, "unknown timer '" + accents.substr(0, 128) + "\u2026'"},
      {"set nextShot 7\x01", "'7\\x01' is not a number"},
  };
  for (const auto& [line, message] : cases) {
    const Outcome run = runScript(line + "\n");
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_EQ(run.err, "graviks-headless: line 1: " + message + "\n");
  }
}

// Lines up to 1 MiB are read, whatever their ending; a longer one stops the run at that line.
TEST(BadLines, ALineLongerThanOneMebibyteIsTooLong) {
  const std::size_t mebibyte = std::size_t{1} << 20;
  const std::string longest = "dump" + std::string(mebibyte - 4, ' ');
  const Outcome fits = runScript(longest + "\n" + longest + "\r\n" + longest);
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(fits.lines().size(), 3u);

  const Outcome tooLong = runScript("dump\n" + longest + " \ndump\n");
  EXPECT_EQ(tooLong.status, 2);
  EXPECT_EQ(tooLong.lines().size(), 1u);
  EXPECT_EQ(tooLong.err, "graviks-headless: line 2: line too long\n");
}

// An endless line without a line end ends the run at once rather than filling the memory.
TEST(BadLines, AnEndlessLineEndsTheRun) {
  const Outcome run = runDriver({"/dev/zero"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "graviks-headless: line 1: line too long\n");
}

// A script that cannot be read is never taken for one that ended.
TEST(Failures, AFolderAsTheScriptCannotBeRead) {
  const std::string folder = ::testing::TempDir();
  const Outcome run = runDriver({folder});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "graviks-headless: cannot read script '" + folder + "': Is a directory\n");
}

TEST(Failures, AReadErrorOnStandardInput) {
  const Outcome run = runDriverOn({}, ::testing::TempDir(), "/dev/null");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "graviks-headless: cannot read standard input: Is a directory\n");
}

// Output that cannot be written ends the run with status 3 and says so, whether it fails at the
// end or while a long run prints as it goes.
TEST(Failures, AFullDeviceForTheOutput) {
  const std::string script = ::testing::TempDir() + "graviks-driver-full.script";
  for (const int dumps : {1, 1000}) {
    std::ofstream(script) << [dumps] {
      std::string text;
      for (int i = 0; i < dumps; ++i) text += "dump\n";
      return text;
    }();
    const Outcome run = runDriverOn({script}, "/dev/null", "/dev/full");
    EXPECT_EQ(run.status, 3) << dumps;
    EXPECT_EQ(run.err, "graviks-headless: cannot write the output\n") << dumps;
  }
  std::remove(script.c_str());
}

// A closed standard stream is a stream that cannot be read or written, also when all the output is
// the usage or the version.
TEST(Failures, ClosedStandardStreams) {
  const std::string script = ::testing::TempDir() + "graviks-driver-closed.script";
  std::ofstream(script) << "dump\n";
  struct Case {
    std::vector<std::string> args;
    std::string input, output;  // empty: closed
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{}, "", "/dev/null", 2, "cannot read standard input: Bad file descriptor"},
      {{script}, "", "/dev/null", 0, ""},  // standard input is not read
      {{script}, "/dev/null", "", 3, "cannot write the output"},
      {{}, script, "", 3, "cannot write the output"},
      {{"--help"}, "/dev/null", "", 3, "cannot write the output"},
      {{"--version"}, "/dev/null", "", 3, "cannot write the output"},
  };
  for (const Case& c : cases) {
    const std::string what = (c.args.empty() ? "" : c.args[0]) + " < " + c.input + " > " + c.output;
    const Outcome run = runDriverOn(c.args, c.input, c.output);
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_EQ(run.err, c.err.empty() ? "" : "graviks-headless: " + c.err + "\n") << what;
  }
  std::remove(script.c_str());
}

// A script named by a path that is no regular file is read as it comes: a FIFO, standard input
// through /dev/stdin.
TEST(Script, AFifoOrStandardInputByPath) {
  const std::string script = "set nextShot 5\ndump\n";
  const std::string expected = runScript(script).out;
  ASSERT_NE(expected, "");

  const Outcome named = runDriver({"/dev/stdin"}, script);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, expected);

  const std::string fifo = ::testing::TempDir() + "graviks-driver.fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO waits for the other end: the writer runs beside the driver.
  std::thread writer([&] { std::ofstream(fifo) << script; });
  const Outcome fromFifo = runDriver({fifo});
  writer.join();
  EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;
  EXPECT_EQ(fromFifo.out, expected);
  std::remove(fifo.c_str());
}

TEST(Script, SetRocksRemovesTheElementsAboveTheCount) {
  const Outcome run = runScript("set rocks 2\ndump\nset rocks 0\ndump\nset levelPending 0\ndump\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(json::parse(lines[0])["rocks"],
            json::parse("[[0,0,2265,2355,1],[120,6240,2265,2355,1]]"));
  EXPECT_EQ(json::parse(lines[1])["rocks"], json::array());
  EXPECT_EQ(json::parse(lines[1])["captions"]["rocks"], "0");
  EXPECT_EQ(json::parse(lines[2])["levelPending"], 0);
}

TEST(Events, FireSoundLine) {
  const Outcome run = runScript("move 9000 4327.5\ndown 1 9000 4327.5\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"event\":\"sound\",\"file\":\"fire.wav\"}\n");
}

TEST(Events, GameOverBoxThenEndAndNothingMoreIsRead) {
  const Outcome run = runScript(
      "set caption Level 3\nset caption Kills 25\nset caption Score 9600\n"
      "set rock 0 left 6000\nset rock 0 top 3000\ntick rocks\ndump\nthis is not a command\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "{\"event\":\"msgbox\",\"title\":\"Graviks-Sound\",\"text\":\"You got to Level 3, "
            "Destroying 25 rock. Creating a score of 9600!\"}\n{\"event\":\"end\"}\n");
}

TEST(Events, SilentEditionBoxesCarryItsProgramName) {
  const Outcome run =
      runScript("set rock 0 left 6000\nset rock 0 top 3000\ntick rocks\n", {"--edition", "silent"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\"event\":\"msgbox\",\"title\":\"Graviks\",\"text\":\"You got to Level 1, "
            "Destroying 0 rock. Creating a score of 0!\"}\n{\"event\":\"end\"}\n");
}

// `cut-at-box N` stops the next command at its N-th message box, as a recorded game stopped when it
// ended with that box open: here a hit that starts the silent edition's level change, with its
// two boxes, and the game-over box, which is followed by the end of the program.
TEST(Events, CutAtBoxStopsTheNextCommandAtThatBox) {
  const std::string lastPiece =
      "set caption Ghosts 15\nset rocks 32\nset rock 1 visible 0\nset rock 2 visible 0\n"
      "set rock 3 visible 0\nset rock 0 left 9000\nset rock 0 top 4000\nset rock 0 width 500\n"
      "set rock 0 height 700\nset bullet 0 left 9200\nset bullet 0 top 4300\n";
  const std::string gameOver = "set rock 0 left 6000\nset rock 0 top 3000\n";
  const std::string loading = R"({"event":"msgbox","title":"Graviks","text":"Loading Next Level"})";
  const std::string loaded = R"({"event":"msgbox","title":"Graviks","text":"Next Level Loaded"})";
  const std::string over =
      R"({"event":"msgbox","title":"Graviks","text":"You got to Level 1, Destroying 0 rock. )"
      R"(Creating a score of 0!"})";
  struct Case {
    std::string fixture, cut, event;
    std::vector<std::string> events;  // the event lines printed
    const char* level;                // in the dump after the event, if there is one
    const char* rocks;
    int levelPending;
  };
  const Case cases[] = {
      {lastPiece, "", "tick shots", {loading, loaded}, "2", "5", -1},
      {lastPiece, "cut-at-box 1\n", "tick shots", {loading}, "1", "33", -1},
      {lastPiece, "cut-at-box 2\n", "tick shots", {loading, loaded}, "2", "5", -1},
      // A cut past the command's last box, or before a command that shows none, cuts nothing.
      {lastPiece, "cut-at-box 3\n", "tick shots", {loading, loaded}, "2", "5", -1},
      {lastPiece, "cut-at-box 1\n# a comment\n\n", "tick shots", {loading}, "1", "33", -1},
      {lastPiece, "cut-at-box 1\ndump\n", "tick shots", {loading, loaded}, "2", "5", -1},
      {gameOver, "", "tick rocks", {over, R"({"event":"end"})"}, nullptr, nullptr, 0},
      {gameOver, "cut-at-box 1\n", "tick rocks", {over}, "1", "4", 0},
  };
  for (const Case& c : cases) {
    const std::string what = c.cut + c.event;
    const Outcome run =
        runScript(c.fixture + c.cut + c.event + "\ndump\n", {"--edition", "silent"});
    ASSERT_EQ(run.status, 0) << what << run.err;
    std::vector<std::string> events;
    json dump;
    for (const std::string& line : run.lines()) {
      if (line.rfind(R"({"event")", 0) == 0) {
        events.push_back(line);
      } else {
        dump = json::parse(line);
      }
    }
    EXPECT_EQ(events, c.events) << what;
    if (c.level == nullptr) {
      EXPECT_TRUE(dump.is_null()) << what;
      continue;
    }
    EXPECT_EQ(dump["captions"]["Level"], c.level) << what;
    EXPECT_EQ(dump["captions"]["rocks"], c.rocks) << what;
    EXPECT_EQ(dump["levelPending"], c.levelPending) << what;
  }
}

// A recording (known by its first line) is written in whole lines: a last line without its line
// ending was cut off as it was written, and is reported rather than read as what it happens to
// say. Any other script may end without a line ending.
TEST(Script, ARecordingCutPartWayThroughALineIsReported) {
  const std::string header = "# Graviks version 1.0, silent edition\n";
  struct Case {
    std::string script;
    int status;
    std::string err;
  };
  const std::string cut = "graviks-headless: line 3: the recording ends part-way through a line\n";
  const Case cases[] = {
      {header + "tick rocks\ntick s", 2, cut},        // an unknown timer otherwise
      {header + "tick rocks\ntick shots 1", 2, cut},  // "tick shots 12" cut to another count
      {header + "tick rocks\n# final {\"edition\"", 2, cut},
      {header + "tick rocks\ntick shots 1\n", 0, ""},
      {header + "tick rocks\ntick shots 1\r\n", 0, ""},
      {"tick rocks\ntick shots 1", 0, ""},  // no recording
      {"# Graviks version 1.0, silent edition, or so\ntick shots 1", 0, ""},
      {"# Graviks-Sound version 1.06, sound edition\ntick shots 1", 2,
       "graviks-headless: line 2: the recording ends part-way through a line\n"},
      {"# Graviks version 1.0, silent edition", 2,
       "graviks-headless: line 1: the recording ends part-way through a line\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = runScript(c.script, {"--edition", "silent"});
    EXPECT_EQ(run.status, c.status) << c.script;
    EXPECT_EQ(run.err, c.err) << c.script;
  }
}

TEST(Options, HelpPrintsTheUsage) {
  const Outcome run = runDriver({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("usage: graviks-headless"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--edition"), std::string::npos);
}

TEST(Options, VersionOfEachEdition) {
  const Outcome sound = runDriver({"--version"});
  EXPECT_EQ(sound.status, 0);
  EXPECT_NE(sound.out.find("1.06"), std::string::npos) << sound.out;
  const Outcome silent = runDriver({"--edition", "silent", "--version"});
  EXPECT_EQ(silent.status, 0);
  EXPECT_NE(silent.out.find("1.0"), std::string::npos) << silent.out;
  EXPECT_EQ(silent.out.find("1.06"), std::string::npos) << silent.out;
  EXPECT_EQ(std::count(silent.out.begin(), silent.out.end(), '\n'), 1);
}

// A failure outside the script: no line number, status 2, nothing on standard output.
class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, IsReportedWithStatusTwo) {
  const Outcome run = runDriver(GetParam(), "dump\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("graviks-headless: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.rfind("graviks-headless: line", 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadCommandLine,
                         ::testing::Values(std::vector<std::string>{"/nonexistent/graviks/script"},
                                           std::vector<std::string>{"--bogus"},
                                           std::vector<std::string>{"-x"},
                                           std::vector<std::string>{"--edition", "loud"},
                                           std::vector<std::string>{"--edition"}));

// A bad script line between two dumps: the first dump is printed, nothing of the bad line or
// after it, and standard error names the line.
class BadLine : public ::testing::TestWithParam<const char*> {};

TEST_P(BadLine, StopsTheRunWithStatusTwoKeepingEarlierOutput) {
  const std::string startUp = runScript("dump\n").out;
  const Outcome run = runScript(std::string("dump\n# comment\n") + GetParam() + "\ndump\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, startUp);
  EXPECT_EQ(run.err.rfind("graviks-headless: line 3: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadLine,
    ::testing::Values(
        // unknown commands and forms
        "jump", "DUMP", "tick comets", "set weather 1", "set ship colour 1", "set line x3 1",
        "set bullet 0 width 1", "set rock 0 depth 1", "set caption Label1 x", "set caption rocks 5",
        // wrong number of words
        "tick", "tick rocks 1 2", "move 1", "move 1 2 3", "down 1 2", "down 1 2 3 4", "click-rock",
        "click-rock 1 2", "outer 1", "outer 1 2 3", "dump now", "cut-at-box", "cut-at-box 1 2",
        "set", "set ship", "set ship left", "set ship left 1 2", "set line x1", "set bullet 0 left",
        "set rock 0 left", "set rocks", "set caption Score", "set levelPending", "set nextShot 1 2",
        "set shotStep 0 1", "set flight 1 2 3", "set drift 0 1",
        // not a number
        "move a 1", "move 1 b", "move 0x10 1", "move 1e 1", "down x 1 2", "tick rocks x",
        "tick rocks 1.5", "outer 1 inf", "outer nan 1", "set ship left 1,5", "set drift 0 1 -",
        "move +-1 1", "move 1 +", "move 1 1e400e",
        // index or value out of range
        "tick rocks -1", "set bullet 8 left 1", "set bullet -1 top 1", "set nextShot 8",
        "set nextShot -1", "set shotStep 8 1 1", "set drift 16 1 1", "set drift -1 1 1",
        "set rocks 32768", "set rocks -1", "set rocks 1.5", "set rock 0 visible 2", "cut-at-box 0",
        "cut-at-box -1", "cut-at-box 1.5", "cut-at-box x",
        // missing rock
        "click-rock 4", "click-rock -1", "set rock 4 left 1", "set rock 99999 top 1"));

TEST(BadLines, OutputOfEarlierLinesIsKeptAndTheLineNumberCountsEveryLine) {
  const Outcome run = runScript(
      "\n# start\nmove 9000 4327.5\ndown 1 9000 4327.5\nset rocks 0\n"
      "click-rock 0\ndump\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "{\"event\":\"sound\",\"file\":\"fire.wav\"}\n");
  EXPECT_EQ(run.err.rfind("graviks-headless: line 6: ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace graviks::driver_test
