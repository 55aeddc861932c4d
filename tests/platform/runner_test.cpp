// SPDX-License-Identifier: MIT
// The game runner against a port that counts what the runner asks of it: when a frame is built
// and shown, and what the mouse does while a box is open.
#include "platform/runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keeper.h"
#include "platform/posix/folder_store.h"
#include "platform/scores.h"
#include "script/dump.h"
#include "script/saved_game.h"
#include "script/words.h"
#include "tests/lib/memory_store.h"

namespace graviks::platform {
namespace {

struct Ended {};
using test::MemoryStore;

class CountingPort final : public Port {
 public:
  OuterSize outerSize() override { return kDefaultOuterSize; }
  Frame frameOf(const Form1& form) override {
    ++built;
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  void show(const Frame&, const Frame&) override { ++shown; }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view prompt) override {
    boxes.push_back(std::string(prompt));
    if (whileBoxOpen) whileBoxOpen();
  }
  void showScores(std::string_view table) override { scores.push_back(std::string(table)); }
  [[noreturn]] void end() override { throw Ended{}; }
  void runTimers(bool run) override { timers.push_back(run); }
  void soundLevel(double gain) override { gains.push_back(gain); }

  int built = 0, shown = 0;
  std::vector<std::string> scores;
  std::vector<bool> timers;   // each start and stop of the timers
  std::vector<double> gains;  // each sound level asked for
  bool refreshed = true;      // false: a display refresh has not passed (present's word)
  std::vector<std::string> boxes;
  std::function<void()> whileBoxOpen;
};

// After each step, how many frames present() built and showed, and whether a frame still waits
// for the display's refresh.
struct Step {
  const char* what;
  std::function<void(GameRunner&, CountingPort&)> before;
  bool whole;
  int built, shown;
  bool waits = false;
};

TEST(GameRunner, BuildsAFrameOnlyAfterTheGameChangedOrTheScreenWasLost) {
  CountingPort port;
  GameRunner runner(kSoundEdition, port);
  const auto nothing = [](GameRunner&, CountingPort&) {};
  const std::vector<Step> steps = {
      {"the first frame", nothing, false, 1, 1},
      {"nothing happened", nothing, false, 0, 0},
      {"the screen lost its contents", nothing, true, 1, 1},
      // The first ship tick re-aims the aim line.
      {"a tick that moves the line", [](auto& r, auto&) { r.tick(Timer::Timer1); }, false, 1, 1},
      // The ship at rest and the aim line where it was: the form is as shown.
      {"a tick that shows no change", [](auto& r, auto&) { r.tick(Timer::Timer1); }, false, 0, 0},
      {"after it, nothing", nothing, false, 0, 0},
      {"a move, and the ship tick re-aims the line",
       [](auto& r, auto&) {
         r.mouseMove(9000, 2000);
         r.tick(Timer::Timer1);
       },
       false, 1, 1},
      {"a refresh has not passed",
       [](auto& r, auto& p) {
         r.mouseMove(3000, 6000);
         r.tick(Timer::Timer1);
         p.refreshed = false;
       },
       false, 0, 0, true},
      {"so the frame is built when it can be shown", [](auto&, auto& p) { p.refreshed = true; },
       false, 1, 1},
      {"a fixture line that changes no control",
       [](auto& r, auto&) { r.set(script::splitWords("set nextShot 3"), ""); }, false, 0, 0},
      {"a shot tick with every shot at rest", [](auto& r, auto&) { r.tick(Timer::tmrFire); }, false,
       0, 0},
      // Shot 0 starts at 3840 twips, 256 pixels: 3 twips a tick take it to 257 at the third.
      {"a shot given a step",
       [](auto& r, auto&) { r.set(script::splitWords("set shotStep 0 3 0"), ""); }, false, 0, 0},
      {"a shot tick that moves it less than a pixel",
       [](auto& r, auto&) { r.tick(Timer::tmrFire); }, false, 1, 0},
      {"another", [](auto& r, auto&) { r.tick(Timer::tmrFire); }, false, 1, 0},
      {"the tick that moves it a pixel", [](auto& r, auto&) { r.tick(Timer::tmrFire); }, false, 1,
       1},
      {"a ship tick after it, the ship at rest", [](auto& r, auto&) { r.tick(Timer::Timer1); },
       false, 0, 0},
      // The notice is no part of the form.
      {"the pause key", [](auto& r, auto&) { r.key(Key::kPause); }, false, 1, 1},
      {"the pause key again", [](auto& r, auto&) { r.key(Key::kPause); }, false, 1, 1},
      {"the controls key", [](auto& r, auto&) { r.key(Key::kControls); }, false, 1, 1},
      {"a fixture line that moves a control",
       [](auto& r, auto&) { r.set(script::splitWords("set ship left 3000"), ""); }, false, 1, 1},
      {"before a refresh, with nothing to show: nothing waits",
       [](auto&, auto& p) { p.refreshed = false; }, false, 0, 0},
  };
  for (const Step& step : steps) {
    port.built = port.shown = 0;
    step.before(runner, port);
    EXPECT_EQ(runner.present(step.whole, port.refreshed), !step.waits) << step.what;
    EXPECT_EQ(port.built, step.built) << step.what;
    EXPECT_EQ(port.shown, step.shown) << step.what;
  }
}

TEST(GameRunner, DropsTheMouseWhileABoxIsOpenAndEndsThroughThePort) {
  CountingPort port;
  GameRunner runner(kSilentEdition, port);
  // A rock over the ship: the next drift tick ends the game with a box.
  for (const char* line : {"set rock 0 left 6000", "set rock 0 top 3000"}) {
    runner.set(script::splitWords(line), line);
  }
  const Game& game = runner.game();
  port.whileBoxOpen = [&] {
    EXPECT_TRUE(runner.boxOpen());
    const float aimX = game.form.Line1.x2, aimY = game.form.Line1.y2;
    runner.mouseMove(100, 100);
    runner.mouseDown(kSilentEdition.fireButton, 100, 100);
    runner.pressRock(kSilentEdition.fireButton, 0);
    EXPECT_EQ(game.form.Line1.x2, aimX);
    EXPECT_EQ(game.form.Line1.y2, aimY);
    EXPECT_EQ(game.vars.nextShot, 0);
  };
  EXPECT_THROW(runner.tick(Timer::MoveRocks), Ended);
  ASSERT_EQ(port.boxes.size(), 1u);
  EXPECT_NE(port.boxes[0].find("Destroying"), std::string::npos) << port.boxes[0];
  EXPECT_FALSE(runner.boxOpen());
}

TEST(GameRunner, TakesTheScoreAtTheGameOverWhereScoresAreKept) {
  // Game over at the first drift tick, after 2 levels, 7 pieces and a score of 4321.
  const std::vector<std::string> fixture = {"set rock 0 left 6000", "set rock 0 top 3000",
                                            "set caption Level 2", "set caption Kills 7",
                                            "set caption Score 4321"};
  MemoryStore store;
  for (const bool kept : {true, false}) {
    CountingPort port;
    GameRunner runner(kSoundEdition, port);
    if (kept) runner.bestScoresIn(store);
    for (const std::string& line : fixture) runner.set(script::splitWords(line), line);
    EXPECT_THROW(runner.tick(Timer::MoveRocks), Ended);
    if (!kept) {
      // The driver's runner: nothing kept, nothing shown.
      EXPECT_TRUE(port.scores.empty());
      continue;
    }
    ASSERT_EQ(port.scores.size(), 1u);
    EXPECT_NE(port.scores[0].find(" 4321        2          7  "), std::string::npos)
        << port.scores[0];
    EXPECT_NE(port.scores[0].find("<- this game"), std::string::npos) << port.scores[0];
    EXPECT_EQ(store.documents["scores-sound"].rfind("graviks-scores 1\nentries 1\n4321 2 7 ", 0),
              0u)
        << store.documents["scores-sound"];
  }
  EXPECT_EQ(store.documents.size(), 1u);
}

TEST(GameRunner, AGameOverIsFinalFromTheMomentItsBoxOpens) {
  for (const Edition* edition : {&kSoundEdition, &kSilentEdition}) {
    MemoryStore store;
    GameKeeper keeper(store, *edition, GameKeeper::Writes::kAtOnce);
    CountingPort port;
    GameRunner runner(*edition, port);
    runner.bestScoresIn(store);
    runner.keepWith(keeper);
    runner.mouseDown(edition->fireButton, 9000, 2000);
    for (const Timer timer : kTimers) runner.tick(timer);
    runner.keepNow();
    const std::string game = keptGameName(*edition), scores = scoresDocument(*edition);
    ASSERT_FALSE(store.documents[game].empty()) << edition->id << ": the game was not kept";
    for (const char* line : {"set rock 0 left 6840", "set rock 0 top 4080"}) {
      runner.set(script::splitWords(line), line);
    }
    // The window closed, or a signal, while the box is open: nothing of the game is left to
    // continue, and its score is in the table.
    port.whileBoxOpen = [&] {
      runner.finish();
      EXPECT_EQ(store.documents[game], "") << edition->id;
      EXPECT_EQ(store.documents[scores].rfind("graviks-scores 1\nentries 1\n", 0), 0u)
          << edition->id << ": " << store.documents[scores];
    };
    EXPECT_THROW(runner.tick(Timer::MoveRocks), Ended);
    ASSERT_EQ(port.boxes.size(), 1u) << edition->id;
    EXPECT_EQ(store.documents[game], "") << edition->id;
  }
}

TEST(GameRunner, ANewGameKeepsTheGameItLeavesAsItStands) {
  MemoryStore store;
  GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
  CountingPort port;
  GameRunner runner(kSoundEdition, port);
  runner.keepWith(keeper);
  runner.mouseDown(kSoundEdition.fireButton, 9000, 2000);
  runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
  const auto t0 = std::chrono::steady_clock::now();
  runner.offer(t0);
  runner.offer(t0 + kKeepEvery);  // written
  for (int i = 0; i < 20; ++i) {
    for (const Timer timer : kTimers) runner.tick(timer);
  }
  const std::string left = script::writeSavedGame(runner.game(), kDefaultOuterSize, runner.draws());
  ASSERT_NE(store.documents[keptGameName(kSoundEdition)], left);
  // In play F2 asks first, the game standing meanwhile: closed then, it is kept as it stands.
  runner.key(Key::kNewGame);
  EXPECT_TRUE(runner.asking());
  runner.finish();
  EXPECT_EQ(store.documents[keptGameName(kSoundEdition)], left);

  // Continued, the game waits for the player, and F2 leaves it for a new game at once, without
  // asking: the game left is kept as it stands.
  GameKeeper again(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
  GameRunner next(kSoundEdition, port);
  next.keepWith(again);
  const std::optional<script::SavedGame> kept = again.kept();
  ASSERT_TRUE(kept);
  next.continueFrom(*kept);
  next.waitForPlayer();
  next.key(Key::kNewGame);
  EXPECT_FALSE(next.asking());
  EXPECT_EQ(store.documents[keptGameName(kSoundEdition)], left);
  // The new game is closed before its first press: the game left stays the one to continue.
  next.finish();
  EXPECT_EQ(store.documents[keptGameName(kSoundEdition)], left);
}

// The notice over the field, if the frame shows one: its lines.
std::string noticeOf(const Frame& frame) {
  for (const DrawItem& item : frame.items) {
    if (item.kind == DrawItem::kNotice) return item.caption;
  }
  return "";
}

// The whole state of the runner's game, as the driver's `dump` prints it.
std::string dumped(const GameRunner& r) {
  std::string out;
  script::appendDump(out, r.game(), kDefaultOuterSize, r.draws());
  return out;
}

TEST(GameRunner, RunsTheDueTicksInTheTimersOrderThenOffersTheGame) {
  MemoryStore store;
  GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
  CountingPort port;
  GameRunner runner(kSoundEdition, port);
  runner.keepWith(keeper);
  runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
  // The keeper's first offer sets its clock: the offer after the ticks is due to be written.
  runner.offer(Clock::now() - kKeepEvery);
  // Every timer is due, the ship's many times over: each runs once, in the order of kTimers.
  const Intervals intervals = intervalsOf(kSoundEdition);
  const Clock::time_point start = Clock::now() - 3 * intervals[indexOf(Timer::MoveRocks)];
  TickSchedule schedule(intervals, start);
  std::vector<std::pair<Timer, Clock::time_point>> heard;
  const std::string before = dumped(runner);
  runner.runDueTicks(schedule, [&](Timer timer, Clock::time_point due) {
    // Heard before its tick runs: the first before any.
    if (heard.empty()) {
      EXPECT_EQ(dumped(runner), before);
    }
    heard.emplace_back(timer, due);
  });
  EXPECT_NE(dumped(runner), before);
  ASSERT_EQ(heard.size(), kTimers.size());
  for (std::size_t i = 0; i < kTimers.size(); ++i) {
    EXPECT_EQ(heard[i].first, kTimers[i]);
    EXPECT_EQ(heard[i].second, start + intervals[indexOf(kTimers[i])]);
  }
  // The game, played, is offered and written.
  EXPECT_EQ(store.documents[keptGameName(kSoundEdition)],
            script::writeSavedGame(runner.game(), kDefaultOuterSize, runner.draws()));
  // Nothing more is due.
  heard.clear();
  runner.runDueTicks(schedule,
                     [&](Timer timer, Clock::time_point due) { heard.emplace_back(timer, due); });
  EXPECT_TRUE(heard.empty());
}

class ShowingPort final : public Port {
 public:
  OuterSize outerSize() override { return kDefaultOuterSize; }
  Frame frameOf(const Form1& form) override {
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  void show(const Frame& frame, const Frame&) override { notice = noticeOf(frame); }
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void end() override { throw Ended{}; }
  void runTimers(bool run) override { timers.push_back(run); }
  void soundLevel(double gain) override { gains.push_back(gain); }
  bool touch() override { return touchScreen; }
  void showScores(std::string_view table) override { scores.push_back(std::string(table)); }

  std::string notice;
  std::vector<std::string> scores;
  bool touchScreen = false;
  std::vector<bool> timers;
  std::vector<double> gains;
};

TEST(GameRunner, AGameThatRanAFixtureIsATestThatKeepsNothing) {
  // A rock on the ship: game over at the first drift tick, after a fixture applied before or after
  // the keeping began, from a text or a file. The best scores and the kept game stay as they were.
  const std::string fixture = "set rock 0 left 6840\nset rock 0 top 4080\nset caption Score 999\n";
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "over.fixture";
  { std::ofstream(file) << fixture; }
  for (const bool keepingFirst : {true, false}) {
    for (const bool fromFile : {true, false}) {
      MemoryStore store;
      store.documents["scores-sound"] = "graviks-scores 1\nentries 0\n";
      store.documents["game-sound"] = "a kept game of the player's";
      const auto before = store.documents;
      GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
      CountingPort port;
      GameRunner runner(kSoundEdition, port);
      const auto keep = [&] {
        runner.bestScoresIn(store);
        runner.keepWith(keeper);
      };
      if (keepingFirst) keep();
      EXPECT_EQ(fromFile ? runner.applyFixtureFile(file.string()) : runner.applyFixture(fixture),
                "");
      if (!keepingFirst) keep();
      runner.mouseDown(kSoundEdition.fireButton, 9000, 3000);  // played: a game to keep
      runner.offer(std::chrono::steady_clock::now() + std::chrono::hours(1));
      runner.keepNow();
      EXPECT_THROW(runner.tick(Timer::MoveRocks), Ended);
      EXPECT_TRUE(port.scores.empty()) << keepingFirst << fromFile;
      EXPECT_EQ(store.documents, before) << keepingFirst << fromFile;
    }
  }
}

TEST(GameRunner, AFixtureCrowdsTheFieldNoMoreThanTheBenchmarksCrowd) {
  // `count` rock elements on one spot, the first `visible` of them shown.
  const auto spot = [](int count, int visible) {
    std::string lines = "set rocks " + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) {
      const std::string rock = "set rock " + std::to_string(i);
      lines += rock + " left 3000\n" + rock + " top 3000\n" + rock + " visible " +
               (i < visible ? "1" : "0") + "\n";
    }
    return lines;
  };
  struct Case {
    std::string fixture;
    std::string error;  // empty: applied
  } cases[] = {
      {"set rocks 800\nset caption Level 125\n", ""},
      {"set rocks 801\n", "801 rock elements, more than a fixture may hold (800)"},
      {"set caption Level 126\n", "level 126, past the last a fixture may set (125)"},
      {"set caption Level 65533\n", "level 65533, past the last a fixture may set (125)"},
      {"set caption Level 1e9\n", "level 1e9, past the last a fixture may set (125)"},
      {"set caption Level inf\n", "level inf, past the last a fixture may set (125)"},
      // 92 rocks on one spot: 4186 pairs; hidden ones count for nothing.
      {spot(92, 92), "4186 pairs of rocks overlapping, more than a fixture may hold (4096)"},
      {spot(92, 91), ""},
      {spot(91, 91), ""},
      // A fault in a line is told first, with its line.
      {"set rocks 900\nset what\n", "line 2: unknown set form 'what'"},
  };
  for (const Case& c : cases) {
    CountingPort port;
    GameRunner runner(kSilentEdition, port);
    EXPECT_EQ(runner.applyFixture(c.fixture), c.error) << c.fixture;
  }
}

TEST(GameRunner, AWaitingGameStartsAtThePlayersFirstPressOrKeyAndIsNotActedOnBefore) {
  // Each way of starting: only the press or key starts the game, and it is not acted on.
  struct Case {
    const char* what;
    std::function<void(GameRunner&)> start;
  } cases[] = {
      {"a press", [](GameRunner& r) { r.mouseDown(kSoundEdition.fireButton, 9000, 3000); }},
      {"a press on a rock", [](GameRunner& r) { r.pressRock(kSoundEdition.fireButton, 0); }},
      {"a key that is not the game's", [](GameRunner& r) { r.otherKey(); }},
      {"the pause key", [](GameRunner& r) { r.key(Key::kPause); }},
  };
  for (const Case& c : cases) {
    ShowingPort port;
    GameRunner runner(kSoundEdition, port);
    runner.waitForPlayer();
    EXPECT_EQ(port.timers, std::vector<bool>{false}) << c.what;
    const Form1 startUp = runner.game().form;
    const std::uint64_t loadDraws = runner.draws();
    runner.mouseMove(9000, 3000);
    runner.key(Key::kControls);  // the controls are shown, the game still waits
    runner.key(Key::kControls);
    runner.key(Key::kFullScreen);
    EXPECT_TRUE(runner.paused()) << c.what;
    runner.present(false);
    EXPECT_NE(port.notice.find("to start"), std::string::npos) << c.what << ": " << port.notice;
    c.start(runner);
    EXPECT_FALSE(runner.paused()) << c.what;
    EXPECT_EQ(port.timers, (std::vector<bool>{false, true})) << c.what;
    EXPECT_EQ(runner.game().vars.nextShot, 0) << c.what;
    EXPECT_EQ(runner.game().form.Line1.x2, startUp.Line1.x2) << c.what;
    EXPECT_EQ(runner.draws(), loadDraws) << c.what;
    runner.present(false);
    EXPECT_EQ(port.notice, "") << c.what;
  }
}

TEST(GameRunner, PausesAndPlaysOnWithThePauseKeyOnly) {
  ShowingPort port;
  GameRunner runner(kSilentEdition, port);
  runner.key(Key::kPause);
  EXPECT_TRUE(runner.paused());
  runner.present(false);
  EXPECT_EQ(port.notice, "Paused\nP or Pause: play on\n");
  // Neither the mouse nor another key acts on a paused game or ends the pause.
  const std::string before = dumped(runner);
  runner.mouseMove(9000, 2000);
  runner.mouseDown(kSilentEdition.fireButton, 9000, 2000);
  runner.mouseDown(kSilentEdition.flyButton, 9000, 2000);
  runner.otherKey();
  EXPECT_TRUE(runner.paused());
  EXPECT_EQ(dumped(runner), before);
  // The controls show under the pause's words.
  runner.key(Key::kControls);
  runner.present(false);
  EXPECT_TRUE(port.notice.starts_with("Paused\nP or Pause: play on\n\nMouse:")) << port.notice;
  EXPECT_NE(port.notice.find("A press on a rock does nothing"), std::string::npos);
  EXPECT_EQ(port.notice.find("sound"), std::string::npos) << "the silent edition has no sound keys";
  runner.key(Key::kPause);
  EXPECT_FALSE(runner.paused());
  EXPECT_EQ(port.timers, (std::vector<bool>{false, true}));
  runner.mouseDown(kSilentEdition.flyButton, 9000, 2000);
  EXPECT_NE(dumped(runner), before);
}

TEST(GameRunner, ATouchScreensNoticesNameATouchAndThePagesButtons) {
  ShowingPort port;
  port.touchScreen = true;
  GameRunner runner(kSoundEdition, port);
  runner.waitForPlayer();
  runner.present(false);
  EXPECT_EQ(port.notice, "Paused\nTouch the field to start\nHow to play: under the field\n");
  runner.otherKey();
  runner.key(Key::kPause);
  runner.present(false);
  EXPECT_EQ(port.notice, "Paused\nThe Play on button: play on\n");
}

TEST(GameRunner, ANewGameIsTheStartUpStateAgainAndWaits) {
  ShowingPort port;
  GameRunner fresh(kSoundEdition, port);
  GameRunner runner(kSoundEdition, port);
  // A game well under way: shots, flights, drift and random draws.
  runner.mouseDown(kSoundEdition.fireButton, 9000, 2000);
  runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
  for (int i = 0; i < 20; ++i) {
    for (const Timer timer : kTimers) runner.tick(timer);
  }
  // F2 asks first, and F2 again gives the game up.
  runner.key(Key::kNewGame);
  runner.key(Key::kNewGame);
  EXPECT_TRUE(runner.paused());
  EXPECT_FALSE(runner.asking());
  EXPECT_EQ(dumped(runner), dumped(fresh));
  // The same random numbers as at program start.
  runner.key(Key::kPause);
  for (int i = 0; i < 20; ++i) {
    for (const Timer timer : kTimers) {
      runner.tick(timer);
      fresh.tick(timer);
    }
  }
  EXPECT_EQ(dumped(runner), dumped(fresh));
}

TEST(GameRunner, F2InAGameInPlayAsksFirstWithTheGamePaused) {
  // Each answer: Escape plays on, F2 again or Enter gives the game up for a new one.
  struct Case {
    const char* what;
    std::function<void(GameRunner&)> answer;
    bool givenUp;
  } cases[] = {
      {"Escape", [](GameRunner& r) { r.answer(false); }, false},
      {"the pause key", [](GameRunner& r) { r.key(Key::kPause); }, false},
      {"F2 again", [](GameRunner& r) { r.key(Key::kNewGame); }, true},
      {"Enter", [](GameRunner& r) { r.answer(true); }, true},
  };
  for (const Case& c : cases) {
    MemoryStore store;
    GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
    ShowingPort port;
    GameRunner runner(kSoundEdition, port);
    runner.bestScoresIn(store);
    runner.keepWith(keeper);
    runner.waitForPlayer();
    runner.otherKey();
    // A score to take: a hit's worth, put in place.
    const std::string score = "set caption Score 250";
    runner.set(script::splitWords(score), score);
    runner.mouseDown(kSoundEdition.fireButton, 9000, 2000);
    for (const Timer timer : kTimers) runner.tick(timer);
    runner.keepNow();
    const std::string game = keptGameName(kSoundEdition);
    ASSERT_FALSE(store.documents[game].empty()) << c.what;
    const std::string before = dumped(runner);
    runner.key(Key::kNewGame);
    EXPECT_TRUE(runner.asking()) << c.what;
    EXPECT_TRUE(runner.paused()) << c.what;
    EXPECT_EQ(port.timers, (std::vector<bool>{false, true, false})) << c.what;
    runner.present(false);
    EXPECT_EQ(port.notice,
              "Paused: give this game up for a new one?\nF2 again or Enter: a new game\n"
              "Escape: play on\n")
        << c.what;
    // Meanwhile the mouse and other keys do nothing.
    runner.mouseDown(kSoundEdition.fireButton, 3000, 3000);
    runner.otherKey();
    EXPECT_TRUE(runner.asking()) << c.what;
    EXPECT_EQ(dumped(runner), before) << c.what;
    c.answer(runner);
    EXPECT_FALSE(runner.asking()) << c.what;
    runner.present(false);
    if (!c.givenUp) {
      EXPECT_FALSE(runner.paused()) << c.what;
      EXPECT_EQ(port.timers, (std::vector<bool>{false, true, false, true})) << c.what;
      EXPECT_EQ(port.notice, "") << c.what;
      EXPECT_EQ(dumped(runner), before) << c.what;
      EXPECT_EQ(store.documents.count(scoresDocument(kSoundEdition)), 0u) << c.what;
      continue;
    }
    // Given up: the game's entry is in the best scores, shown as at a game over, nothing of it
    // is left to continue, and a new game waits for the player.
    EXPECT_EQ(store.documents[scoresDocument(kSoundEdition)].rfind(
                  "graviks-scores 1\nentries 1\n250 1 0 ", 0),
              0u)
        << c.what << ": " << store.documents[scoresDocument(kSoundEdition)];
    ASSERT_EQ(port.scores.size(), 1u) << c.what;
    EXPECT_NE(port.scores[0].find("<- this game"), std::string::npos) << port.scores[0];
    EXPECT_EQ(store.documents[game], "") << c.what;
    EXPECT_TRUE(runner.paused()) << c.what;
    EXPECT_NE(port.notice.find("to start"), std::string::npos) << c.what << ": " << port.notice;
    ASSERT_NE(runner.recordedGame(), nullptr) << c.what;
    // The new game is kept once played; closed before, it leaves nothing to continue.
    runner.finish();
    EXPECT_EQ(store.documents[game], "") << c.what;
  }
}

TEST(GameRunner, F2StartsAtOnceWhileTheGameWaits) {
  ShowingPort port;
  GameRunner runner(kSilentEdition, port);
  runner.waitForPlayer();
  runner.key(Key::kNewGame);
  EXPECT_FALSE(runner.asking());
  runner.present(false);
  EXPECT_NE(port.notice.find("to start"), std::string::npos) << port.notice;
}

TEST(GameRunner, AKeyThatChangesASettingSaysWhatItDidForAMoment) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::now();
  MemoryStore store;
  ShowingPort port;
  GameRunner runner(kSoundEdition, port);
  runner.settingsIn(store);
  // Each key, and the word it leaves over the field: what the player hears from then on.
  const std::vector<std::pair<std::function<void(GameRunner&)>, std::string>> steps = {
      {[&](GameRunner& r) { r.key(Key::kSoundOnOff, t0); }, "Sound off"},
      {[&](GameRunner& r) { r.key(Key::kSoundOnOff, t0); }, "Sound on"},
      {[&](GameRunner& r) { r.key(Key::kVolumeUp, t0); }, "Volume 10 of 10"},  // full already
      {[&](GameRunner& r) { r.key(Key::kVolumeDown, t0); }, "Volume 9 of 10"},
      {[&](GameRunner& r) {
         for (int i = 0; i < 12; ++i) r.key(Key::kVolumeDown, t0);
       },
       "Volume 0 of 10: no sound"},
      {[&](GameRunner& r) {
         r.key(Key::kSoundOnOff, t0);
         r.key(Key::kSoundOnOff, t0);
       },
       "Volume 0 of 10: no sound"},  // on again at volume 0 is no sound
      {[&](GameRunner& r) { r.key(Key::kVolumeUp, t0); }, "Volume 1 of 10"},
      {[&](GameRunner& r) { r.fullScreen(true, t0); }, "Full screen"},
      {[&](GameRunner& r) { r.fullScreen(false, t0); }, "Window"},
  };
  for (const auto& [press, word] : steps) {
    press(runner);
    runner.present(false, true, t0);
    EXPECT_EQ(port.notice, word + "\n");
  }
  // It stays for a moment, and goes by itself; the platform learns when.
  EXPECT_EQ(runner.sayingUntil(), t0 + kSayingShown);
  runner.present(false, true, t0 + kSayingShown - 1ms);
  EXPECT_EQ(port.notice, "Window\n");
  runner.present(false, true, t0 + kSayingShown);
  EXPECT_EQ(port.notice, "");
  EXPECT_EQ(runner.sayingUntil(), std::nullopt);
  // Over a paused game, above the pause's words.
  runner.key(Key::kPause, t0);
  runner.key(Key::kSoundOnOff, t0);
  runner.present(false, true, t0);
  EXPECT_EQ(port.notice, "Sound off\n\nPaused\nP or Pause: play on\n");
  // The silent edition has no sound keys: they say nothing.
  ShowingPort silentPort;
  GameRunner silent(kSilentEdition, silentPort);
  silent.key(Key::kSoundOnOff, t0);
  silent.key(Key::kVolumeUp, t0);
  silent.present(false, true, t0);
  EXPECT_EQ(silentPort.notice, "");
  EXPECT_EQ(silent.sayingUntil(), std::nullopt);
}

TEST(GameRunner, TheWordJoinsAPortsOwnNoticeUnderItsPointerMark) {
  // A watch's port: its own notice and the recorded mouse's mark in every frame.
  struct WatchingPort final : public Port {
    OuterSize outerSize() override { return kDefaultOuterSize; }
    Frame frameOf(const Form1& form) override {
      Frame frame = platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
      frame.items.push_back(noticeItem({"Paused"}, frame.width, frame.height));
      frame.items.push_back(*pointerItem(3000, 3000));
      return frame;
    }
    void show(const Frame& frame, const Frame&) override { last = frame; }
    void playSound(std::string_view) override {}
    void messageBox(std::string_view) override {}
    [[noreturn]] void end() override { throw Ended{}; }
    void runTimers(bool) override {}
    void soundLevel(double) override {}
    Frame last;
  } port;
  GameRunner runner(kSoundEdition, port);
  runner.fullScreen(true);
  runner.present(false);
  std::vector<DrawItem::Kind> kinds;
  for (const DrawItem& item : port.last.items) kinds.push_back(item.kind);
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), DrawItem::kNotice), 1);
  EXPECT_EQ(kinds[kinds.size() - 2], DrawItem::kNotice);
  EXPECT_EQ(kinds.back(), DrawItem::kPointer);
  EXPECT_EQ(noticeOf(port.last), "Full screen\n\nPaused\n");
}

TEST(GameRunner, SoundKeysStepTheLevelAndKeepIt) {
  std::string pattern = (std::filesystem::temp_directory_path() / "graviks-runner-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  std::ostringstream messages;
  {
    FolderStore store(folder.string(), "Graviks-Sound", messages);
    ShowingPort port;
    GameRunner runner(kSoundEdition, port);
    runner.settingsIn(store);
    for (const Key key : {Key::kVolumeUp, Key::kVolumeDown, Key::kVolumeDown, Key::kSoundOnOff,
                          Key::kSoundOnOff, Key::kSoundOnOff}) {
      runner.key(key);
    }
    // Full at first: up changes nothing.
    EXPECT_EQ(port.gains, (std::vector<double>{1, 0.9, 0.8, 0, 0.8, 0}));
    // The silent edition has no sound to set.
    ShowingPort silentPort;
    GameRunner silent(kSilentEdition, silentPort);
    silent.key(Key::kSoundOnOff);
    silent.key(Key::kVolumeDown);
    EXPECT_TRUE(silentPort.gains.empty());
  }
  {
    // The next run hears what the player chose.
    FolderStore store(folder.string(), "Graviks-Sound", messages);
    ShowingPort port;
    GameRunner runner(kSoundEdition, port);
    runner.settingsIn(store);
    EXPECT_EQ(port.gains, std::vector<double>{0});
    runner.key(Key::kVolumeUp);  // turns it on again, a step up
    EXPECT_EQ(port.gains, (std::vector<double>{0, 0.9}));
  }
  EXPECT_EQ(messages.str(), "");
  std::filesystem::remove_all(folder);
}

TEST(GameRunner, ASoundKeyKeepsTheSettingsItDoesNotKnow) {
  std::string pattern = (std::filesystem::temp_directory_path() / "graviks-runner-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  std::ostringstream messages;
  // A later version's setting, and a note of the player's, as another run left them.
  std::ofstream(folder / "settings", std::ios::binary)
      << "graviks-settings 1\nsound on\nvolume 7\nkey fire F\n# mine\ntheme = dark\n";
  FolderStore store(folder.string(), "Graviks-Sound", messages);
  ShowingPort port;
  GameRunner runner(kSoundEdition, port);
  runner.settingsIn(store);
  runner.key(Key::kSoundOnOff);
  EXPECT_EQ(port.gains, (std::vector<double>{0.7, 0}));
  std::ifstream in(folder / "settings", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "graviks-settings 1\nsound off\nvolume 7\nkey fire F\n# mine\ntheme = dark\n");
  EXPECT_EQ(messages.str(), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace graviks::platform
