// SPDX-License-Identifier: MIT
// Saved games: a game saved after N events and continued for M more prints, byte for byte, what
// the same N + M events print without a stop, in both editions, for scripts cut anywhere; and the
// reader refuses every text that is not a whole saved game the rules could have produced.
#include "script/saved_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editions/edition.h"
#include "game/state/counters.h"
#include "platform/headless/driver.h"
#include "script/bad_line.h"
#include "script/words.h"
#include "tests/lib/files.h"

namespace graviks::script {
namespace {

namespace fs = std::filesystem;

const Edition* const kEditions[] = {&kSoundEdition, &kSilentEdition};

struct Run {
  int status = 0;
  std::string out, saved;
};

Run play(const Edition& edition, const SavedGame* from, const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out, err;
  Run r;
  r.status = platform::runScriptSaving(edition, from, in, out, err, r.saved);
  r.out = out.str();
  return r;
}

std::string join(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) s += lines[i] + '\n';
  return s;
}

// The command lines of a script, comments and blank lines left out.
std::vector<std::string> commands(const std::string& script) {
  std::vector<std::string> lines;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (!isBlank(splitWords(line))) lines.push_back(line);
  }
  return lines;
}

// What the saved games of a run of cuts went through, and which kinds of moments they caught.
struct Tally {
  int continued = 0, ended = 0, refused = 0;
  bool inFlight = false, shotsOut = false, levelWaiting = false, oneShort = false;

  void saw(const SavedGame& s) {
    const WindowVariables& v = s.vars;
    inFlight |= v.flightStepX != 0 || v.flightStepY != 0;
    shotsOut |= std::any_of(v.shotStepX.begin(), v.shotStepX.end(), [](float x) { return x != 0; });
    levelWaiting |= v.levelPending != kFalse;
    oneShort |= number(s.form.Ghosts) + 1 == (number(s.form.Level) + 3) * 4;
  }
};

// Holds output to what the same events print in one run, showing where they part.
void expectSameOutput(const std::string& output, const std::string& whole) {
  if (output == whole) return;
  const auto at = static_cast<std::size_t>(
      std::mismatch(output.begin(), output.end(), whole.begin(), whole.end()).first -
      output.begin());
  const std::size_t from = at < 200 ? 0 : at - 200;
  ADD_FAILURE() << "the output parts from the run without a stop at byte " << at << ":\n  "
                << output.substr(from, 400) << "\nwithout a stop:\n  " << whole.substr(from, 400);
}

// The saved game in `run`, read back, or nothing when the game ended or the text is refused;
// only a test fixture can put in place a state that play never reaches and the reader refuses.
std::optional<SavedGame> readBack(const Edition& edition, const Run& run, const std::string& played,
                                  Tally& tally) {
  if (run.saved.empty()) {
    ++tally.ended;
    return std::nullopt;
  }
  try {
    SavedGame s = readSavedGame(edition, run.saved);
    tally.saw(s);
    ++tally.continued;
    // Read back and written again, the text is the same.
    EXPECT_EQ(play(edition, &s, "").saved, run.saved);
    return s;
  } catch (const BadSave& bad) {
    EXPECT_NE(played.find("set "), std::string::npos) << bad.message << "\n" << run.saved;
    ++tally.refused;
    return std::nullopt;
  }
}

// The pieces a cut may fall between: the lines, and a tick line of N ticks split in two.
std::vector<std::string> pieces(const std::vector<std::string>& lines, std::mt19937& random) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const auto words = splitWords(line);
    const long n = words.size() == 3 && words[0] == "tick" ? std::stol(std::string(words[2])) : 0;
    if (n < 2) {
      out.push_back(line);
      continue;
    }
    const long first = 1 + static_cast<long>(random() % static_cast<unsigned long>(n - 1));
    const std::string timer(words[1]);
    out.push_back("tick " + timer + " " + std::to_string(first));
    out.push_back("tick " + timer + " " + std::to_string(n - first));
  }
  return out;
}

// Plays the script saved and continued at every cut between pieces, each game continued from the
// last one's save, and at `cuts` random cuts in a fresh game; holds the output of each to the
// output of the whole script in one run.
void cutEverywhere(const Edition& edition, const std::string& script, std::size_t cuts,
                   std::mt19937& random, Tally& tally) {
  const std::vector<std::string> lines = pieces(commands(script), random);
  const Run whole = play(edition, nullptr, join(lines, 0, lines.size()));
  if (whole.status != 0) return;  // a script with a bad line: nothing to continue

  std::optional<SavedGame> from;
  std::string pending, output;  // what the last accepted save has not played yet
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("saved after line " + std::to_string(i + 1) + " of\n" + join(lines, 0, i + 1));
    pending += lines[i] + '\n';
    const Run run = play(edition, from ? &*from : nullptr, pending);
    ASSERT_EQ(run.status, 0);
    if (run.saved.empty()) {
      output += run.out;
      pending.clear();
      ++tally.ended;
      break;
    }
    if (auto next = readBack(edition, run, join(lines, 0, i + 1), tally)) {
      from = std::move(next);
      output += run.out;
      pending.clear();
    }
  }
  if (!pending.empty()) output += play(edition, from ? &*from : nullptr, pending).out;
  expectSameOutput(output, whole.out);

  for (std::size_t n = 0; n < cuts; ++n) {
    const std::size_t cut = random() % (lines.size() + 1);
    SCOPED_TRACE("a fresh game saved after line " + std::to_string(cut));
    const Run before = play(edition, nullptr, join(lines, 0, cut));
    ASSERT_EQ(before.status, 0);
    const auto saved = readBack(edition, before, join(lines, 0, cut), tally);
    if (!saved) continue;
    expectSameOutput(before.out + play(edition, &*saved, join(lines, cut, lines.size())).out,
                     whole.out);
  }
}

TEST(SavedGame, ScenariosContinueExactlyFromEveryCut) {
  for (const Edition* edition : kEditions) {
    Tally all;
    std::mt19937 random(22);
    for (const fs::path& path : test_files::scriptsIn(GRAVIKS_SCENARIOS)) {
      SCOPED_TRACE(path.filename().string());
      cutEverywhere(*edition, test_files::readFile(path).value_or(""), 3, random, all);
      ASSERT_FALSE(HasFailure());
    }
    SCOPED_TRACE(std::string(edition->id));
    EXPECT_GT(all.continued, 100);
    EXPECT_GT(all.ended, 0);
    // The moments that matter were among the saves.
    EXPECT_TRUE(all.inFlight);
    EXPECT_TRUE(all.shotsOut);
    EXPECT_TRUE(all.levelWaiting);
    EXPECT_TRUE(all.oneShort);
  }
}

TEST(SavedGame, GeneratedScriptsContinueExactlyFromRandomCuts) {
  const fs::path folder = fs::path(::testing::TempDir()) / "saved-game-corpus";
  fs::remove_all(folder);
  const std::string make =
      std::string("/usr/bin/python3 ") + GRAVIKS_MAKE_CORPUS + " " + folder.string() + " 40 22";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  for (const Edition* edition : kEditions) {
    Tally all;
    std::mt19937 random(7);
    for (const fs::path& path : test_files::scriptsIn(folder)) {
      SCOPED_TRACE(path.filename().string());
      cutEverywhere(*edition, test_files::readFile(path).value_or(""), 4, random, all);
      ASSERT_FALSE(HasFailure());
    }
    EXPECT_GT(all.continued, 40) << edition->id;
  }
  fs::remove_all(folder);
}

// A saved game in play: rocks drifting, a flight and shots under way.
std::string aSavedGame() {
  const Run r = play(kSoundEdition, nullptr,
                     "move 9000 3000\ndown 1 9000 3000\ndown 2 9000 3000\n"
                     "tick ship 3\ntick shots 4\ntick rocks 5\n");
  return r.saved;
}

// The text with the line that starts with `key` and a space replaced by `line`.
std::string withLine(std::string text, const std::string& key, const std::string& line) {
  const auto at = text.find("\n" + key + " ");
  EXPECT_NE(at, std::string::npos) << key;
  if (at != std::string::npos) text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
  return text;
}

// The text with the first occurrence of `from` replaced by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text with its rocks replaced by `inSight` pieces and `hidden` hidden elements, all on one
// spot.
std::string withRocks(const std::string& text, int inSight, int hidden) {
  std::string rocks = "rocks " + std::to_string(inSight + hidden) + "\n";
  for (int i = 0; i < inSight + hidden; ++i) {
    rocks += "rock 6000 3000 588.75 566.25 " + std::string(i < inSight ? "1" : "0") + "\n";
  }
  const auto from = text.find("\nrocks ") + 1;
  return text.substr(0, from) + rocks + text.substr(text.find("\nend\n") + 1);
}

TEST(SavedGame, ReadsWhatItWrites) {
  const std::string text = aSavedGame();
  const SavedGame s = readSavedGame(kSoundEdition, text);
  EXPECT_EQ(s.draws, kLoadDraws);
  EXPECT_EQ(s.form.rock.size(), 4u);
  EXPECT_NE(s.vars.flightStepX, 0);
  EXPECT_EQ(play(kSoundEdition, &s, "").saved, text);
}

// The most a level holds, all on one spot: read, and written back as it was.
TEST(SavedGame, ReadsTheMostALevelHolds) {
  const std::string good = aSavedGame();
  struct Case {
    std::string level, vaporised;
    int inSight, hidden;
  };
  const Case cases[] = {
      {"1", "0", 16, 0},      // every rock of level 1 split in four
      {"1", "15", 1, 30},     // one piece short of level 2: 31 elements
      {"2", "7", 13, 14},     // seven gone of twenty pieces
      {"1021", "0", 4096, 0}  // the highest level read, every piece in sight
  };
  for (const Case& c : cases) {
    const std::string text = withRocks(
        edited(edited(good, "Level 1", "Level " + c.level), "Ghosts 0", "Ghosts " + c.vaporised),
        c.inSight, c.hidden);
    SCOPED_TRACE("level " + c.level);
    const SavedGame s = readSavedGame(kSoundEdition, text);
    EXPECT_EQ(s.form.rock.size(), static_cast<std::size_t>(c.inSight + c.hidden));
    EXPECT_EQ(play(kSoundEdition, &s, "").saved, text);
  }
}

TEST(SavedGame, EveryShortenedTextIsRefused) {
  const std::string text = aSavedGame();
  for (std::size_t n = 0; n < text.size(); ++n) {
    EXPECT_THROW(readSavedGame(kSoundEdition, text.substr(0, n)), BadSave) << n;
  }
}

TEST(SavedGame, RefusesWhatTheRulesCannotProduce) {
  const std::string good = aSavedGame();
  const std::string firstRock = good.substr(good.find("\nrock ") + 1);
  const std::string rockLine = firstRock.substr(0, firstRock.find('\n') + 1);
  struct Case {
    std::string text;
    std::string message;  // a part of the message
  };
  const Case cases[] = {
      {"", "not a saved game"},
      {"hello\n", "not a saved game"},
      {edited(good, "graviks saved game 1", "graviks saved game 2"), "later version"},
      {edited(good, "graviks saved game 1", "graviks saved game 0"), "unknown format"},
      {edited(good, "graviks saved game 1", "graviks saved game +1"), "unknown format"},
      {edited(good, "graviks saved game 1", "graviks saved game 01"), "unknown format"},
      {edited(good, "edition sound", "edition silent"), "edition"},
      {edited(good, "draws 16", "draws 15"), "draws"},
      {edited(good, "draws 16", "draws 16777217"), "draws"},
      {edited(good, "draws 16", "draws 16.0"), "draws"},
      {edited(good, "outer 13860", "outer nan"), "outer"},
      {edited(good, "outer 13860", "outer inf"), "outer"},
      {edited(good, "outer 13860", "outer 1e39"), "not finite"},
      {edited(good, "outer 13860", "outer -1"), "outer"},
      {edited(good, "outer 13860", "outer 13860.0"), "not written as this game writes it"},
      {withLine(good, "ship", "ship 1 2 3 4 5"), "takes 4 values"},
      {withLine(good, "ship", "ship 1 2x 3 4"), "not a number"},
      {withLine(good, "ship", "ship 1  2 3 4"), "not spaced"},
      {withLine(good, "ship", "ship 1\t2 3 4"), "not spaced"},
      {withLine(good, "ship", "ship 1 2 3 4 "), "not spaced"},
      {edited(good, "levelPending 0", "levelPending 1"), "levelPending"},
      {withLine(good, "nextShot", "nextShot 8"), "nextShot"},
      {withLine(good, "driftIndex", "driftIndex 16"), "driftIndex"},
      {withLine(good, "loops", "loops -1 0 0 0"), "rockIndex"},
      {withLine(good, "loops", "loops 0 0 9 0"), "shotIndex"},
      {withLine(good, "driftA", "driftA 1 2 3"), "takes 16 values"},
      {edited(good, "Ghosts 0", "Ghosts 07"), "Ghosts"},
      {edited(good, "Ghosts 0", "Ghosts 16"), "more than level 1 holds"},
      {edited(good, "Score 0", "Score 0.5"), "Score"},
      {edited(good, "Score 0", "Score abc"), "Score"},
      {edited(good, "Kills 0", "Kills -1"), "Kills"},
      {edited(good, "Level 1", "Level 0"), "Level"},
      {edited(good, "Level 1", "Level 1e300"), "Level"},
      {edited(good, "rocks 4", "rocks 5"), "expected 'rock'"},
      {edited(good, "rocks 4", "rocks 3"), "expected 'end'"},
      {edited(good, "rocks 4", "rocks 524289"), "rocks"},
      {edited(good, rockLine, ""), "expected 'rock'"},
      // Beyond what the rules reach at the level: the drift tick of thousands of rocks on one
      // spot took seconds to minutes.
      {edited(good, "Level 1", "Level 1022"), "Level: 1022 is beyond level 1021"},
      {edited(good, "Level 1", "Level 65533"), "Level: 65533 is beyond level 1021"},
      {edited(good, "rocks 4", "rocks 32"), "rocks: 32 elements are more than level 1 holds"},
      {edited(good, "rocks 4", "rocks 200000"), "rocks: 200000 elements are more than level 1"},
      {withRocks(good, 17, 0), "more pieces in sight than level 1 holds with 0 vaporised"},
      {withRocks(edited(good, "Ghosts 0", "Ghosts 3"), 14, 6), "more pieces in sight"},
      {withRocks(good, 3, 1),
       "rocks: 1 hidden, where the 0 pieces vaporised in this level leave 0"},
      {withRocks(edited(good, "Ghosts 0", "Ghosts 2"), 4, 2), "rocks: 2 hidden, where the 2"},
      {withLine(good, "loops", "loops 33 0 0 0"), "loops: 33 is past the elements level 1 holds"},
      {withLine(good, "ship", "ship 1 2 3 " + std::string(5000, '4')), "a line too long"},
      {edited(good, rockLine, rockLine.substr(0, rockLine.size() - 2) + "2\n"), "visible"},
      {edited(good, " 2265 2355 ", " 0 2355 "), "size"},
      {good + "rock 0 0 1 1 1\n", "more after the end"},
      {good.substr(0, good.size() - 1), "truncated"},
      {edited(good, "\n", "\r\n"), "unknown format"},
      {edited(good, "\ndraws", "\n\ndraws"), "empty line"},
  };
  for (const Case& c : cases) {
    try {
      readSavedGame(kSoundEdition, c.text);
      ADD_FAILURE() << "read: " << c.message;
    } catch (const BadSave& bad) {
      EXPECT_NE(bad.message.find(c.message), std::string::npos) << bad.message;
    }
  }
}

}  // namespace
}  // namespace graviks::script
