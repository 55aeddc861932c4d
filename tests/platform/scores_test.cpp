// SPDX-License-Identifier: MIT
// The best scores: the table's order, ties and limits, its format read strictly, and the table
// kept in a real folder, damaged, of a later version or cut short.
#include "platform/scores.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "editions/edition.h"
#include "game/state/form.h"
#include "platform/posix/folder_store.h"

namespace graviks::platform {
namespace {

namespace fs = std::filesystem;

// Builds a table entry with zero pieces vaporised, so that a case sets only what it tests: the
// score, and the date and level when a tie needs them. The brace order is score, level, pieces
// vaporised, date, the same order as an entry's line in the text.
ScoreEntry entry(std::uint64_t score, const char* date = "2026-12-13T15:00:00Z",
                 std::uint64_t level = 1) {
  return {score, level, 0, date};
}

// Gives the scores in table order, so that a whole table can be compared with one vector.
std::vector<std::uint64_t> scores(const ScoreTable& t) {
  std::vector<std::uint64_t> found;
  for (const ScoreEntry& e : t.entries()) found.push_back(e.score);
  return found;
}

// Each case starts from a fresh table, adds its games, then checks where the added game lands. A
// higher score goes first. Between equal scores the earlier date goes first, and with equal dates
// the newcomer goes after the entry already there. For example, 500 at 15:00:01 added to a table
// holding 500 at 15:00:00 lands at place 1.
TEST(ScoreTable, OrdersByScoreThenTheEarlierGame) {
  struct Case {
    const char* what;
    std::vector<ScoreEntry> before;
    ScoreEntry added;
    // Optional because add gives std::nullopt for a game that does not enter the table. Every case
    // here expects a place, so the checks below dereference it.
    std::optional<std::size_t> place;
  } cases[] = {
      {"the first game", {}, entry(0), 0},
      {"a better game goes first", {entry(500), entry(100)}, entry(600), 0},
      {"a middling game between", {entry(500), entry(100)}, entry(300), 1},
      {"a worse game last", {entry(500), entry(100)}, entry(50), 2},
      {"a tie with an earlier game goes after it",
       {entry(500, "2026-12-13T15:00:00Z")},
       entry(500, "2026-12-13T15:00:01Z"),
       1},
      // Only the clock can make it so, but the table takes it as it comes.
      {"a tie with a later game goes before it",
       {entry(500, "2026-12-13T15:00:01Z")},
       entry(500, "2026-12-13T15:00:00Z"),
       0},
      {"a tie in the same second goes after the game already in",
       {entry(500, "2026-12-13T15:00:00Z", 2)},
       entry(500, "2026-12-13T15:00:00Z", 3),
       1},
      {"years compare as years",
       {entry(500, "2026-12-13T15:00:00Z")},
       entry(500, "2100-01-01T00:00:00Z"),
       1},
  };
  for (const Case& c : cases) {
    ScoreTable table;
    for (const ScoreEntry& e : c.before) table.add(e);
    EXPECT_EQ(table.add(c.added), c.place) << c.what;
    // Stops the case before indexing past the table's end, should add report a place the table
    // does not have.
    ASSERT_LT(*c.place, table.entries().size()) << c.what;
    // Compares the whole entry, not only the score, so that in a tie the wrong one of two equal
    // scores cannot pass for the added game.
    EXPECT_EQ(table.entries()[*c.place], c.added) << c.what;
  }
}

// Adding 100, 200, … 1000 in rising order makes each new score the best so far, so each one takes
// place 0, and the table fills to kBestScores.
TEST(ScoreTable, KeepsTheTenBest) {
  ScoreTable table;
  for (std::uint64_t s = 1; s <= kBestScores; ++s) EXPECT_EQ(table.add(entry(s * 100)), 0u);
  EXPECT_EQ(table.entries().size(), kBestScores);
  // Not better than the tenth: no place, nothing changes. A tie with the tenth is not better.
  EXPECT_EQ(table.add(entry(100, "2027-01-01T00:00:00Z")), std::nullopt);
  // A score of 0 is not better than the tenth (100), so it gets no place.
  EXPECT_EQ(table.add(entry(0)), std::nullopt);
  EXPECT_EQ(scores(table),
            (std::vector<std::uint64_t>{1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}));
  // A tie with the tenth from an earlier game takes its place; the tenth drops out.
  EXPECT_EQ(table.add(entry(100, "2026-01-01T00:00:00Z")), 9u);
  EXPECT_EQ(table.entries()[9].date, "2026-01-01T00:00:00Z");
  // kMaxCounter goes first and pushes the 100 out of the full table, leaving 200 last while the
  // size stays kBestScores.
  EXPECT_EQ(table.add(entry(kMaxCounter)), 0u);
  EXPECT_EQ(table.entries().size(), kBestScores);
  EXPECT_EQ(table.entries().back().score, 200u);
}

// The text is a version line, a count line, then one line per entry in table order: score, level,
// pieces vaporised and date, separated by single spaces. The two 1200 entries show the tie rule
// again: the 2024 game was added after the 2026 one but is written before it.
TEST(ScoreFormat, ReadsBackWhatItWrites) {
  ScoreTable table;
  EXPECT_EQ(formatScores(table), "graviks-scores 1\nentries 0\n");
  EXPECT_TRUE(parseScores(formatScores(table)).entries().empty());
  table.add({kMaxCounter, kMaxCounter, kMaxCounter, "9999-12-31T23:59:59Z"});
  table.add({1200, 3, 14, "2026-12-13T15:07:38Z"});
  table.add({1200, 2, 9, "2024-02-29T00:00:00Z"});
  table.add({0, 1, 0, "1970-01-01T00:00:00Z"});
  const std::string text = formatScores(table);
  EXPECT_EQ(text,
            "graviks-scores 1\n"
            "entries 4\n"
            "9007199254740992 9007199254740992 9007199254740992 9999-12-31T23:59:59Z\n"
            "1200 2 9 2024-02-29T00:00:00Z\n"
            "1200 3 14 2026-12-13T15:07:38Z\n"
            "0 1 0 1970-01-01T00:00:00Z\n");
  // Reading the written text back must give the same entries, in the same order, down to every
  // field.
  EXPECT_EQ(parseScores(text).entries(), table.entries());
}

TEST(ScoreFormat, RejectsAnythingElse) {
  const std::string head = "graviks-scores 1\nentries 1\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "line 1: missing or not ended (the file cut short?)"},
      {"graviks-scores 1", "line 1: missing or not ended (the file cut short?)"},
      {"graviks-scores 1\n", "line 2: missing or not ended (the file cut short?)"},
      {"graviks-scores 1\nentries 2\n1 1 0 2026-12-13T15:07:38Z\n",
       "line 4: missing or not ended (the file cut short?)"},
      {head + "1 1 0 2026-12-13T15:07:3", "line 3: missing or not ended (the file cut short?)"},
      {"graviks-scores 2\nwhatever\n", "line 1: written by a later version of the game (format 2)"},
      {"graviks-scores 18446744073709551615\n",
       "line 1: written by a later version of the game (format 18446744073709551615)"},
      {"graviks-scores 0\n", "line 1: not a version of the format"},
      {"graviks-scores 01\n", "line 1: not a version of the format"},
      {"graviks-scores 1 \n", "line 1: not a table of best scores"},
      {"graviks-scores  1\n", "line 1: not a table of best scores"},
      {"Graviks-scores 1\n", "line 1: not a table of best scores"},
      {"graviks-scores 1\r\n", "line 1: not a version of the format"},
      {"\x89PNG\r\n\x1a\n", "line 1: not a table of best scores"},
      {"graviks-scores 1\nentries 11\n", "line 2: not a number of entries from 0 to 10"},
      {"graviks-scores 1\nentries -1\n", "line 2: not a number of entries from 0 to 10"},
      {"graviks-scores 1\nentry 1\n", "line 2: not a number of entries from 0 to 10"},
      {"graviks-scores 1\nentries 0\n\n", "line 3: more than the entries the table says it has"},
      {head + "1 1 0 2026-12-13T15:07:38Z\n1 1 0 2026-12-13T15:07:38Z\n",
       "line 4: more than the entries the table says it has"},
      {head + "1 1 0\n", "line 3: not an entry: score, level, pieces vaporised, date"},
      {head + "1 1 0 2026-12-13T15:07:38Z \n",
       "line 3: not an entry: score, level, pieces vaporised, date"},
      {head + "1  1 0 2026-12-13T15:07:38Z\n",
       "line 3: not an entry: score, level, pieces vaporised, date"},
      {head + "-1 1 0 2026-12-13T15:07:38Z\n", "line 3: not a score"},
      {head + "+1 1 0 2026-12-13T15:07:38Z\n", "line 3: not a score"},
      {head + "1.5 1 0 2026-12-13T15:07:38Z\n", "line 3: not a score"},
      {head + "007 1 0 2026-12-13T15:07:38Z\n", "line 3: not a score"},
      {head + "9007199254740993 1 0 2026-12-13T15:07:38Z\n", "line 3: not a score"},
      {head + "99999999999999999999999 1 0 2026-12-13T15:07:38Z\n", "line 3: not a score"},
      {head + "1 0 0 2026-12-13T15:07:38Z\n", "line 3: not a level"},
      {head + "1 1 x 2026-12-13T15:07:38Z\n", "line 3: not a number of pieces vaporised"},
      {head + "1 1 0 2026-13-13T15:07:38Z\n", "line 3: not a date"},
      {head + "1 1 0 2026-02-29T15:07:38Z\n", "line 3: not a date"},
      {head + "1 1 0 2026-12-13T24:00:00Z\n", "line 3: not a date"},
      {head + "1 1 0 2026-12-13T15:60:00Z\n", "line 3: not a date"},
      {head + "1 1 0 2026-12-13 15:07:38Z\n",
       "line 3: not an entry: score, level, pieces vaporised, date"},
      {head + "1 1 0 2026-12-13T15:07:38\n", "line 3: not a date"},
      {head + "1 1 0 ２026-12-13T15:07:38Z\n", "line 3: not a date"},
      {"graviks-scores 1\nentries 2\n1 1 0 2026-12-13T15:07:38Z\n2 1 0 2026-12-13T15:07:38Z\n",
       "line 4: out of order"},
      {"graviks-scores 1\nentries 2\n1 1 0 2026-12-13T15:07:39Z\n1 1 0 2026-12-13T15:07:38Z\n",
       "line 4: out of order"},
  };
  // A text that parses records a failure and moves to the next case. An exception other than
  // BadScores leaves the loop and fails the test.
  for (const Case& c : cases) {
    try {
      parseScores(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const BadScores& e) {
      EXPECT_STREQ(e.what(), c.error) << c.text;
    }
  }
}

// entryOf turns the Score, Level and Kills captions into an entry with the given date. A score
// caption that is not a plain whole number, or a level of 0, gives std::nullopt.
TEST(ScoreEntryOf, TakesTheCountersOfTheGame) {
  Form1 form;
  form.Score.caption = "12345";
  form.Level.caption = "4";
  form.Kills.caption = "27";
  EXPECT_EQ(entryOf(form, "2026-12-13T15:07:38Z"),
            (ScoreEntry{12345, 4, 27, "2026-12-13T15:07:38Z"}));
  // What no game plays to gives no entry.
  for (const char* odd : {"-1", "1.5", "1e300", "nan", "inf"}) {
    // A fresh form for each odd caption, so that no earlier case's caption carries over.
    Form1 f;
    f.Score.caption = odd;
    EXPECT_EQ(entryOf(f, "2026-12-13T15:07:38Z"), std::nullopt) << odd;
  }
  Form1 f;
  f.Level.caption = "0";
  EXPECT_EQ(entryOf(f, "2026-12-13T15:07:38Z"), std::nullopt);
}

// The heading uses the edition's name, and an empty table reads "none yet". The rows are numbered
// from 1, but the marked place is 0-based: passing 1 marks the second row. Dates are shown in UTC
// to the minute, without seconds.
TEST(ScoresText, MarksTheNewEntry) {
  ScoreTable table;
  EXPECT_EQ(scoresText(kSoundEdition, table, std::nullopt),
            "Best scores of Graviks-Sound:\n  none yet\n");
  table.add({1200, 3, 14, "2026-12-13T15:07:38Z"});
  table.add({900, 2, 9, "2026-12-13T16:00:00Z"});
  EXPECT_EQ(scoresText(kSilentEdition, table, 1),
            "Best scores of Graviks:\n"
            "                Score    Level  Vaporised  Date (UTC)\n"
            "  1.             1200        3         14  2026-12-13 15:07\n"
            "  2.              900        2          9  2026-12-13 16:00  <- this game\n");
}

// The table in a real folder.
class KeptScores : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of the writable buffer in place, giving each test a folder of its
  // own.
  static fs::path madeFolder() {
    std::string pattern = (fs::temp_directory_path() / "graviks-scores-XXXXXX").string();
    return ::mkdtemp(pattern.data());
  }
  // Removes the folder with everything the test left in it, asides included.
  ~KeptScores() override { fs::remove_all(folder_); }

  fs::path file() const { return folder_ / "scores-sound"; }
  // Binary, so that the text reaches the file byte for byte, with no newline translation.
  void put(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
  // Finds the sound edition's set-aside tables by the prefix of their names.
  std::vector<fs::path> asides() const {
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_)) {
      if (e.path().filename().string().starts_with("scores-sound.damaged-")) {
        found.push_back(e.path());
      }
    }
    return found;
  }

  // Declared before store, and members are initialised in declaration order, so the folder and the
  // message stream exist before the store is built from them.
  fs::path folder_ = madeFolder();
  std::ostringstream messages;
  FolderStore store{folder_.string(), "Graviks-Sound", messages};
};

// takeScore records the game and returns its place together with the table that results. Loading
// afterwards shows the table was written. An empty message stream means nothing was reported to
// the player.
TEST_F(KeptScores, TakesEachGameAndKeepsTheTable) {
  TakenScore first = takeScore(store, kSoundEdition, {500, 2, 9, "2026-12-13T15:00:00Z"});
  EXPECT_EQ(first.place, 0u);
  TakenScore second = takeScore(store, kSoundEdition, {700, 3, 12, "2026-12-13T15:10:00Z"});
  EXPECT_EQ(second.place, 0u);
  EXPECT_EQ(scores(second.table), (std::vector<std::uint64_t>{700, 500}));
  EXPECT_EQ(scores(loadScores(store, kSoundEdition)), (std::vector<std::uint64_t>{700, 500}));
  // Each edition has its own table.
  EXPECT_TRUE(loadScores(store, kSilentEdition).entries().empty());
  EXPECT_EQ(messages.str(), "");
}

// Five processes each add one score at the same moment. All five scores must be in the table, so
// no process may overwrite the entry of another.
TEST_F(KeptScores, GamesEndingAtOnceAllGetTheirEntry) {
  constexpr int kGames = 5;
  // All start together once the pipe closes.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> games;
  for (int i = 0; i < kGames; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char byte;
      // A read blocks until every write end of the pipe is closed. The child closes its own copy
      // first, otherwise it would wait on itself.
      while (::read(gate[0], &byte, 1) > 0) {
      }
      std::ostringstream quiet;
      // Each child has its own store and stream. The parent cannot see a child's memory, so
      // success comes back only through the exit status.
      FolderStore own(folder_.string(), "Graviks-Sound", quiet);
      const TakenScore taken =
          takeScore(own, kSoundEdition,
                    {static_cast<std::uint64_t>(100 * (i + 1)), 1, 0, "2026-12-13T15:00:00Z"});
      ::_exit(taken.place && quiet.str().empty() ? 0 : 1);
    }
    games.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t pid : games) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A status of 0 means a normal exit with code 0.
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(scores(loadScores(store, kSoundEdition)),
            (std::vector<std::uint64_t>{500, 400, 300, 200, 100}));
}

TEST_F(KeptScores, ATableThatCannotBeWrittenStillShowsWhereTheGameStands) {
  takeScore(store, kSoundEdition, {500, 2, 9, "2026-12-13T15:00:00Z"});
  // The lock file cannot be made: a folder in its place.
  fs::remove(folder_ / ".scores-sound.lock");
  fs::create_directory(folder_ / ".scores-sound.lock");
  // The first takeScore made the lock file, and a folder now stands in its place. The write fails,
  // but the returned table still has the new game merged in at place 0. The file keeps only 500,
  // and one message names the file that could not be written.
  const TakenScore taken = takeScore(store, kSoundEdition, {700, 3, 12, "2026-12-13T15:10:00Z"});
  EXPECT_EQ(taken.place, 0u);
  EXPECT_EQ(scores(taken.table), (std::vector<std::uint64_t>{700, 500}));
  EXPECT_EQ(scores(loadScores(store, kSoundEdition)), std::vector<std::uint64_t>{500});
  EXPECT_NE(messages.str().find("cannot write " + file().string()), std::string::npos)
      << messages.str();
}

// For each broken file, both when the table is only loaded and when a game ends, the file is moved
// aside and the player is told on one line why. Loading alone leaves no table file and an empty
// table. A game's end starts a fresh table holding only that game.
TEST_F(KeptScores, ADamagedOrLaterTableIsKeptAsideAndAFreshOneStarts) {
  const std::string good = "graviks-scores 1\nentries 1\n100 1 1 2026-12-13T15:07:38Z\n";
  struct Case {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"damaged", "graviks-scores 1\nentries 1\n100 1 1 garbage\n", "(line 3: not a date)"},
      {"of a later version", "graviks-scores 2\nwhat the next version writes\n",
       "(line 1: written by a later version of the game (format 2))"},
      {"cut short", good.substr(0, good.size() - 5),
       "(line 3: missing or not ended (the file cut short?))"},
      {"empty", "", "(line 1: missing or not ended (the file cut short?))"},
  };
  for (const Case& c : cases) {
    // Clears the previous case's asides, so that the count below belongs to this case alone.
    for (const fs::path& p : asides()) fs::remove(p);
    // When the program only shows the table, and when a game ends.
    for (const bool gameEnds : {false, true}) {
      messages.str("");
      // Written again on each pass, because the pass before moved it aside or replaced it.
      put(c.text);
      if (gameEnds) {
        const TakenScore taken =
            takeScore(store, kSoundEdition, {300, 2, 5, "2026-12-13T16:00:00Z"});
        EXPECT_EQ(taken.place, 0u) << c.what;
        EXPECT_EQ(scores(loadScores(store, kSoundEdition)), std::vector<std::uint64_t>{300})
            << c.what;
      } else {
        EXPECT_TRUE(loadScores(store, kSoundEdition).entries().empty()) << c.what;
        EXPECT_FALSE(fs::exists(file())) << c.what;
      }
      // The player is told on one line, and the damaged file is kept whole under another name.
      const std::string told = messages.str();
      EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
      EXPECT_NE(told.find(c.why), std::string::npos) << told;
      EXPECT_EQ(told.rfind("Graviks-Sound: " + file().string() + " cannot be used", 0), 0u) << told;
    }
    const std::vector<fs::path> kept = asides();
    // One aside for each pass of gameEnds, each one byte for byte the broken text.
    ASSERT_EQ(kept.size(), 2u) << c.what;
    for (const fs::path& p : kept) {
      std::ifstream in(p, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text) << c.what;
    }
  }
}

}  // namespace
}  // namespace graviks::platform
