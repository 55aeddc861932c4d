// SPDX-License-Identifier: MIT
// The best scores' screen after the game-over box, and the recordings kept with the table: the
// runner against a port that shows the screen, a shelf in memory and one in a real folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keeper.h"
#include "platform/posix/folder_shelf.h"
#include "platform/posix/folder_store.h"
#include "platform/runner.h"
#include "platform/scores.h"
#include "platform/shelf.h"
#include "script/words.h"
#include "tests/lib/memory_store.h"

namespace graviks::platform {
namespace {

struct Ended {};

// A port that shows the scores' screen: keeps the last frame and what the player asked to watch.
class ScreenPort final : public Port {
 public:
  OuterSize outerSize() override { return kDefaultOuterSize; }
  Frame frameOf(const Form1& form) override {
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  void show(const Frame& frame, const Frame&) override { shown = frame; }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view prompt) override { boxes.emplace_back(prompt); }
  bool showsScoresScreen() override { return true; }
  void watchAsked(std::string_view name, const std::string* recording) override {
    asked.push_back(recording != nullptr ? "text:" + *recording : "name:" + std::string(name));
  }
  [[noreturn]] void end() override { throw Ended{}; }
  void runTimers(bool run) override { timers.push_back(run); }
  void soundLevel(double) override {}

  // The screen in the frame shown last, if it shows one.
  std::optional<DrawItem> screen() const {
    for (const DrawItem& item : shown.items) {
      if (item.kind == DrawItem::kScores) return item;
    }
    return std::nullopt;
  }
  bool noticeShown() const {
    return std::any_of(shown.items.begin(), shown.items.end(),
                       [](const DrawItem& item) { return item.kind == DrawItem::kNotice; });
  }

  Frame shown;
  std::vector<std::string> boxes, asked;
  std::vector<bool> timers;
};

// A shelf in memory that does as the contract says.
class MemoryShelf final : public RecordingShelf {
 public:
  void put(std::string_view name, std::string text) override {
    puts.emplace_back(name);
    kept[std::string(name)] = std::move(text);
  }
  void keepOnly(std::string_view prefix, const std::vector<std::string>& keep) override {
    std::erase_if(kept, [&](const auto& entry) {
      return entry.first.rfind(prefix, 0) == 0 &&
             std::find(keep.begin(), keep.end(), entry.first) == keep.end();
    });
  }

  std::map<std::string, std::string> kept;
  std::vector<std::string> puts;
};

// Ends the runner's game by the rules, with the score given: rock 0 lies on the ship at the drift
// tick.
void endGame(GameRunner& runner, int score) {
  const std::vector<std::string> lines = {"set rock 0 left 6840", "set rock 0 top 4080",
                                          "set drift 0 0 0",
                                          "set caption Score " + std::to_string(score)};
  for (const std::string& line : lines) runner.set(script::splitWords(line), line);
  runner.mouseMove(7000, 2000);  // something of the player's in the recording
  runner.tick(Timer::MoveRocks);
}

// Twips at the middle of a pixel rectangle, as a press there reaches the runner.
std::pair<float, float> middleOf(const PixelRect& r) {
  return {static_cast<float>((r.x + r.w / 2) * kTwipsPerPixel),
          static_cast<float>((r.y + r.h / 2) * kTwipsPerPixel)};
}

TEST(RecordingNames, AreTheEntrysDateAndCountersUnderTheEditionsPrefix) {
  struct Case {
    const Edition* edition;
    ScoreEntry entry;
    const char* name;
  };
  const std::vector<Case> cases = {
      {&kSoundEdition,
       {4321, 2, 7, "2026-12-13T15:07:38Z"},
       "best-sound-20261213t150738z-4321-2-7"},
      {&kSilentEdition, {0, 1, 0, "2027-01-01T00:00:00Z"}, "best-silent-20270101t000000z-0-1-0"},
      {&kSoundEdition,
       {1234567890, 125, 99999, "2026-02-28T23:59:59Z"},
       "best-sound-20260228t235959z-1234567890-125-99999"},
  };
  for (const Case& c : cases) {
    const std::string name = recordingName(*c.edition, c.entry);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(name.rfind(recordingPrefix(*c.edition), 0), 0u) << name;
    // A document name of the store's, so that the desktop's shelf can write it.
    EXPECT_TRUE(validDocumentName(name)) << name;
  }
  EXPECT_EQ(recordingPrefix(kSoundEdition), "best-sound-");
  EXPECT_EQ(recordingPrefix(kSilentEdition), "best-silent-");
  // One edition's prefix is never the start of the other's names.
  EXPECT_NE(recordingName(kSilentEdition, {1, 1, 1, "2026-12-13T15:07:38Z"})
                .rfind(recordingPrefix(kSoundEdition), 0),
            0u);
}

TEST(LocalDate, IsTheMomentInThePlayersTimeZoneToTheMinute) {
  const char* const before = std::getenv("TZ");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  struct Case {
    const char* zone;
    const char* utc;
    const char* local;
  };
  const std::vector<Case> cases = {
      {"UTC0", "2026-12-13T15:07:38Z", "2026-12-13 15:07"},
      {"EST5", "2026-12-13T15:07:38Z", "2026-12-13 10:07"},
      {"IST-5:30", "2026-12-13T15:07:38Z", "2026-12-13 20:37"},
      // Across midnight and the year's end.
      {"JST-9", "2026-12-31T23:30:00Z", "2027-01-01 08:30"},
      {"EST5", "2027-01-01T02:00:00Z", "2026-12-31 21:00"},
      // Not a date: shown as it is rather than made up.
      {"UTC0", "not a date", "not a date"},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(localDate(c.utc), c.local) << c.zone << " " << c.utc;
  }
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(ScoresScreen, ShowsTheTableOverTheFieldAsItStoodWithThisGameMarked) {
  test::MemoryStore store;
  store.documents["scores-sound"] =
      "graviks-scores 1\nentries 2\n900 3 20 2026-12-01T10:00:00Z\n100 1 2 2026-12-02T11:30:00Z\n";
  ScreenPort port;
  GameRunner runner(kSoundEdition, port);
  runner.bestScoresIn(store);
  endGame(runner, 500);
  ASSERT_EQ(port.boxes.size(), 1u);
  ASSERT_TRUE(runner.onScoresScreen());
  // No timer runs on the screen, and a tick the platform still had due does nothing.
  EXPECT_EQ(port.timers.back(), false);
  runner.present(true);
  const Frame before = port.shown;
  runner.tick(Timer::MoveRocks);
  runner.tick(Timer::Timer1);
  runner.mouseMove(100, 100);
  runner.key(Key::kPause);
  runner.key(Key::kControls);
  runner.present(true);
  EXPECT_EQ(port.shown, before) << "the field or the screen changed under the screen";

  const std::optional<DrawItem> screen = port.screen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->caption, "Best scores of Graviks-Sound\n");
  EXPECT_EQ(screen->index, kNoRow);
  ASSERT_EQ(screen->rows.size(), 3u);
  EXPECT_EQ(screen->rows[0], (ScoreRow{1, 900, 3, 20, localDate("2026-12-01T10:00:00Z"), false}));
  EXPECT_EQ(screen->rows[1].score, 500u);
  EXPECT_TRUE(screen->rows[1].thisGame);
  EXPECT_FALSE(screen->rows[2].thisGame);
  // Over the field as it stood: the rock on the ship, no pause notice.
  EXPECT_FALSE(port.noticeShown());
  EXPECT_TRUE(std::any_of(port.shown.items.begin(), port.shown.items.end(),
                          [](const DrawItem& item) { return item.kind == DrawItem::kRock; }));
  // The whole screen lies on the field, its rows inside it.
  EXPECT_GE(screen->x, 0);
  EXPECT_GE(screen->y, 0);
  EXPECT_LE(screen->x + screen->w, kClientPixelsWide);
  EXPECT_LE(screen->y + screen->h, kClientPixelsHigh);
  const PixelRect last = scoreRowRect(*screen, 2);
  EXPECT_LE(last.y + last.h, scoresChoicesRect(*screen).y);
}

TEST(ScoresScreen, KeysAndPressesChooseANewGameAWatchOrTheEnd) {
  test::MemoryStore store;
  store.documents["scores-sound"] =
      "graviks-scores 1\nentries 2\n900 3 20 2026-12-01T10:00:00Z\n100 1 2 2026-12-02T11:30:00Z\n";
  const std::string first = "name:best-sound-20261201t100000z-900-3-20";
  const std::string third = "name:best-sound-20261202t113000z-100-1-2";
  const auto selected = [](ScreenPort& port, GameRunner& runner) {
    runner.present(false);
    return port.screen()->index;
  };
  ScreenPort port;
  GameRunner runner(kSoundEdition, port);
  runner.bestScoresIn(store);
  endGame(runner, 500);
  ASSERT_TRUE(runner.onScoresScreen());
  using K = GameRunner::ScoresKey;

  // Up and Down choose a row; Up from the first chooses none again.
  runner.scoresKey(K::kDown);
  EXPECT_EQ(selected(port, runner), 0u);
  runner.scoresKey(K::kDown);
  runner.scoresKey(K::kDown);
  runner.scoresKey(K::kDown);
  EXPECT_EQ(selected(port, runner), 2u) << "Down past the last row";
  runner.scoresKey(K::kEnter);
  EXPECT_EQ(port.asked, std::vector<std::string>{third});
  runner.scoresKey(K::kUp);
  runner.scoresKey(K::kUp);
  runner.scoresKey(K::kUp);
  EXPECT_EQ(selected(port, runner), kNoRow);
  runner.scoresKey(K::kUp);
  EXPECT_EQ(selected(port, runner), 2u) << "Up from none chooses the last row";
  runner.scoresKey(K::kDown);
  EXPECT_EQ(selected(port, runner), 2u) << "Down from the last row";
  runner.scoresKey(K::kUp);
  runner.scoresKey(K::kUp);
  EXPECT_EQ(selected(port, runner), 0u);

  // A watch that cannot be had is said on the screen until the next choice.
  runner.scoresNotice("Cannot watch: line 3: not a recording");
  runner.present(false);
  EXPECT_EQ(port.screen()->caption,
            "Best scores of Graviks-Sound\nCannot watch: line 3: not a recording\n");
  runner.scoresKey(K::kDown);
  runner.present(false);
  EXPECT_EQ(port.screen()->caption, "Best scores of Graviks-Sound\n");

  // W: this game, the whole of its recording.
  port.asked.clear();
  runner.scoresKey(K::kWatchThis);
  ASSERT_EQ(port.asked.size(), 1u);
  ASSERT_NE(runner.recordedGame(), nullptr);
  EXPECT_EQ(port.asked[0], "text:" + runner.recordedGame()->text());
  EXPECT_NE(port.asked[0].find("\n# final "), std::string::npos);

  // A press on a row watches its game; elsewhere it plays again.
  port.asked.clear();
  runner.present(false);
  const auto [x, y] = middleOf(scoreRowRect(*port.screen(), 0));
  runner.mouseDown(MouseButton::kLeft, x, y);
  EXPECT_EQ(port.asked, std::vector<std::string>{first});
  EXPECT_TRUE(runner.onScoresScreen());
  runner.mouseDown(MouseButton::kLeft, 100, 100);
  EXPECT_FALSE(runner.onScoresScreen());
  // A new game as the program starts: waiting for the player, the screen gone.
  EXPECT_TRUE(runner.paused());
  runner.present(false);
  EXPECT_FALSE(port.screen());
  EXPECT_TRUE(port.noticeShown());

  // Enter with no row chosen plays again too; F2 does.
  for (const bool f2 : {false, true}) {
    runner.otherKey();  // the game starts
    endGame(runner, 10);
    ASSERT_TRUE(runner.onScoresScreen());
    if (f2) {
      runner.key(Key::kNewGame);
    } else {
      runner.scoresKey(K::kEnter);
    }
    EXPECT_FALSE(runner.onScoresScreen()) << (f2 ? "F2" : "Enter");
    EXPECT_TRUE(runner.paused());
  }

  // Escape and Q end the program.
  runner.otherKey();
  endGame(runner, 10);
  EXPECT_THROW(runner.scoresKey(K::kQuit), Ended);
}

TEST(ScoresScreen, AGameAfterTheScreenIsKeptAsTheFirstWas) {
  test::MemoryStore store;
  GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
  ScreenPort port;
  GameRunner runner(kSoundEdition, port);
  runner.bestScoresIn(store);
  runner.keepWith(keeper);
  runner.mouseDown(kSoundEdition.fireButton, 9000, 2000);
  endGame(runner, 10);
  ASSERT_TRUE(runner.onScoresScreen());
  EXPECT_EQ(store.documents[keptGameName(kSoundEdition)], "") << "the game that ended is kept";
  runner.scoresKey(GameRunner::ScoresKey::kEnter);
  runner.mouseDown(kSoundEdition.fireButton, 9000, 2000);  // starts the new game
  runner.mouseDown(kSoundEdition.fireButton, 9000, 2000);  // and fires
  runner.keepNow();
  EXPECT_NE(store.documents[keptGameName(kSoundEdition)], "") << "the new game is not kept";
}

TEST(ScoresScreen, APortWithoutTheScreenEndsAtTheRulesEndAsBefore) {
  // The driver's port and the page's: the box closed, the program ends.
  class EndingPort final : public Port {
   public:
    OuterSize outerSize() override { return kDefaultOuterSize; }
    Frame frameOf(const Form1& form) override { return platform::frameOf(form, 1, 1); }
    void show(const Frame&, const Frame&) override {}
    void playSound(std::string_view) override {}
    void messageBox(std::string_view) override {}
    [[noreturn]] void end() override { throw Ended{}; }
    void runTimers(bool) override {}
    void soundLevel(double) override {}
  };
  for (const bool kept : {false, true}) {
    test::MemoryStore store;
    MemoryShelf shelf;
    EndingPort port;
    GameRunner runner(kSoundEdition, port);
    if (kept) {
      runner.bestScoresIn(store);
      runner.keepRecordingsOn(shelf);
    }
    EXPECT_THROW(endGame(runner, 10), Ended);
    EXPECT_FALSE(runner.onScoresScreen());
    // A recording is kept with the score all the same.
    EXPECT_EQ(shelf.kept.size(), kept ? 1u : 0u);
  }
  // And a screen-showing port keeps nothing but shows no screen in a test's game.
  test::MemoryStore store;
  ScreenPort port;
  GameRunner runner(kSoundEdition, port);
  runner.bestScoresIn(store);
  EXPECT_EQ(runner.applyFixture("set caption Score 5\n"), "");
  EXPECT_THROW(endGame(runner, 10), Ended);
}

TEST(ScoresScreen, EachEntryKeepsItsGamesRecordingAndOnlyTheTablesAreKept) {
  test::MemoryStore store;
  MemoryShelf shelf;
  shelf.kept["best-silent-20261201t100000z-1-1-0"] = "the other edition's";
  ScreenPort port;
  GameRunner runner(kSoundEdition, port);
  runner.bestScoresIn(store);
  runner.keepRecordingsOn(shelf);
  // Twelve games, each better than the one before: the first two fall off the table.
  for (int game = 1; game <= 12; ++game) {
    endGame(runner, game * 100);
    ASSERT_TRUE(runner.onScoresScreen()) << game;
    const ScoreTable table = loadScores(store, kSoundEdition);
    ASSERT_EQ(table.entries().front().score, static_cast<std::uint64_t>(game * 100));
    const std::string name = recordingName(kSoundEdition, table.entries().front());
    ASSERT_EQ(shelf.puts.back(), name) << game;
    EXPECT_EQ(shelf.kept[name], runner.recordedGame()->text()) << game;
    std::size_t sound = 0;
    for (const auto& entry : shelf.kept) {
      const std::string& kept = entry.first;
      if (kept.rfind("best-sound-", 0) == 0) {
        ++sound;
        EXPECT_TRUE(std::any_of(
            table.entries().begin(), table.entries().end(),
            [&](const ScoreEntry& e) { return recordingName(kSoundEdition, e) == kept; }))
            << kept << " kept without its entry";
      }
    }
    EXPECT_EQ(sound, std::min(static_cast<std::size_t>(game), kBestScores)) << game;
    runner.scoresKey(GameRunner::ScoresKey::kEnter);
    runner.otherKey();
  }
  EXPECT_EQ(shelf.kept.count("best-silent-20261201t100000z-1-1-0"), 1u);
  // A game that does not make the table keeps nothing and drops nothing.
  const std::size_t puts = shelf.puts.size();
  const auto before = shelf.kept;
  endGame(runner, 0);
  ASSERT_TRUE(runner.onScoresScreen());
  EXPECT_EQ(shelf.puts.size(), puts);
  EXPECT_EQ(shelf.kept, before);
}

TEST(FolderShelf, KeepsEachRecordingAsAFileAndDropsOnlyTheEditionsOthers) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("graviks-shelf-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::ostringstream messages;
  FolderStore store(folder.string(), "Graviks-Sound", messages);
  FolderShelf shelf(store, "Graviks-Sound", messages);
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
  };
  shelf.put("best-sound-20261213t150738z-10-1-0", "first\n");
  shelf.put("best-sound-20261213t150738z-10-1-0", "replaced whole\n");
  shelf.put("best-sound-20261213t150800z-20-1-1", "second\n");
  // What is not the edition's, not a recording's name, or kept aside as damaged stays.
  for (const char* other : {"best-silent-20261213t150738z-10-1-0", "scores-sound", "game-sound",
                            "best-sound-20261213t150738z-10-1-0.damaged-20261213T150738Z"}) {
    write(other, "other\n");
  }
  write("best-sound-20261201t000000z-5-1-0", "fell off\n");
  write(".best-sound-20261201t000000z-5-1-0.lock", "");
  shelf.keepOnly("best-sound-",
                 {"best-sound-20261213t150738z-10-1-0", "best-sound-20261213t150800z-20-1-1"});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string()[0] != '.') names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "best-silent-20261213t150738z-10-1-0", "best-sound-20261213t150738z-10-1-0",
                       "best-sound-20261213t150738z-10-1-0.damaged-20261213T150738Z",
                       "best-sound-20261213t150800z-20-1-1", "game-sound", "scores-sound"}));
  EXPECT_FALSE(std::filesystem::exists(folder / ".best-sound-20261201t000000z-5-1-0.lock"));
  const Document kept = shelf.read("best-sound-20261213t150738z-10-1-0");
  EXPECT_EQ(kept.kind, Document::Kind::kText);
  EXPECT_EQ(kept.text, "replaced whole\n");
  EXPECT_EQ(shelf.read("best-sound-20261201t000000z-5-1-0").kind, Document::Kind::kNone);
  EXPECT_EQ(messages.str(), "");

  // Counters no game reaches make a name too long for the store: said, and nothing written.
  const std::string tooLong = recordingName(
      kSilentEdition, {kMaxCounter, kMaxCounter, kMaxCounter, "2026-12-13T15:07:38Z"});
  shelf.put(tooLong, "text\n");
  EXPECT_FALSE(std::filesystem::exists(folder / tooLong));
  EXPECT_NE(messages.str().find("the game's recording is not kept"), std::string::npos)
      << messages.str();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace graviks::platform
