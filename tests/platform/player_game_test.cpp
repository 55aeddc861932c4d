// SPDX-License-Identifier: MIT
// A player's game as every host starts it: the settings in force, the kept game continued with
// the recording it carries (where kept games carry theirs), a fixture that makes the game a test
// and whose failure is told, and the wait for the player.
#include "platform/player_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/keeper.h"
#include "platform/settings.h"
#include "script/saved_game.h"
#include "tests/lib/memory_store.h"
#include "tests/lib/quiet_port.h"

namespace graviks::platform {
namespace {

using test::MemoryStore;
using test::QuietPort;

// A set-up that keeps the game in `store`, as the page does: its writes made at once.
PlayerGame::Setup keptIn(MemoryStore& store) {
  PlayerGame::Setup setup;
  setup.store = &store;
  setup.writes = GameKeeper::Writes::kAtOnce;
  return setup;
}

// Plays a little of a game kept in `store` and stops, as a closed window does: the store then
// holds it, with its recording so far. Returns the game as it was kept.
std::string keptGame(MemoryStore& store) {
  QuietPort port;
  PlayerGame game(kSoundEdition, port);
  PlayerGame::Setup setup = keptIn(store);
  setup.carryRecordings = true;
  setup.startAtOnce = true;
  game.setUp(std::move(setup));
  GameRunner& runner = game.runner();
  runner.start();
  runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
  for (int i = 0; i < 5; ++i) {
    for (const Timer timer : kTimers) runner.tick(timer);
  }
  runner.finish();
  return script::writeSavedGame(runner.game(), kDefaultOuterSize, runner.draws());
}

TEST(PlayerGame, ContinuesTheKeptGameWithTheRecordingItCarries) {
  struct Case {
    const char* what;
    bool kept;   // a game, with its recording, was kept before
    bool carry;  // kept games carry their recordings here
    bool continued, recordingGoesOn;
  } cases[] = {
      {"a kept game that carries its recording", true, true, true, true},
      // The page's: a recording in its storage is none of its own.
      {"a kept game, where kept games carry none", true, false, true, false},
      {"no kept game", false, true, false, false},
  };

  for (const Case& c : cases) {
    MemoryStore store;
    std::string before;
    if (c.kept) before = keptGame(store);
    QuietPort port;
    PlayerGame game(kSoundEdition, port);
    PlayerGame::Setup setup = keptIn(store);
    setup.carryRecordings = c.carry;
    setup.continueKept = true;
    const PlayerGame::Outcome outcome = game.setUp(std::move(setup));
    EXPECT_EQ(outcome.continued, c.continued) << c.what;
    EXPECT_TRUE(outcome.fixtureError.empty()) << c.what;
    GameRunner& runner = game.runner();
    const std::string now =
        script::writeSavedGame(runner.game(), kDefaultOuterSize, runner.draws());
    if (c.continued) {
      EXPECT_EQ(now, before) << c.what;
    } else {
      QuietPort fresh;
      GameRunner loaded(kSoundEdition, fresh);
      EXPECT_EQ(now, script::writeSavedGame(loaded.game(), kDefaultOuterSize, loaded.draws()))
          << c.what;
    }
    // Continued or not, the game waits for the player, its timers stopped.
    EXPECT_TRUE(runner.paused()) << c.what;
    EXPECT_EQ(port.timers, std::vector<bool>{false}) << c.what;
    runner.start();
    // Played on and stopped: the keeper keeps the game as it stands.
    runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
    for (const Timer timer : kTimers) runner.tick(timer);
    runner.finish();
    EXPECT_EQ(splitKeptDocument(store.documents[keptGameName(kSoundEdition)]).game,
              script::writeSavedGame(runner.game(), kDefaultOuterSize, runner.draws()))
        << c.what;
    // A carried recording goes on from the flight the kept game began with; the press that
    // started the waiting game was not acted on, nor recorded.
    ASSERT_NE(runner.recordedGame(), nullptr) << c.what;
    const std::string& recording = runner.recordedGame()->text();
    std::size_t presses = 0;
    for (std::size_t at = recording.find("\ndown "); at != std::string::npos;
         at = recording.find("\ndown ", at + 1)) {
      ++presses;
    }
    EXPECT_EQ(presses, c.recordingGoesOn ? 1u : 0u) << c.what << ":\n" << recording;
  }
}

TEST(PlayerGame, PutsTheSettingsInForceFirstAndWaitsUnlessStartedAtOnce) {
  for (const bool atOnce : {false, true}) {
    MemoryStore settings;
    settings.documents[std::string(kSettingsDocument)] = settingsText(Settings(false, 10));
    QuietPort port;
    PlayerGame game(kSoundEdition, port);
    PlayerGame::Setup setup;
    setup.settings = &settings;
    setup.startAtOnce = atOnce;
    game.setUp(std::move(setup));
    EXPECT_EQ(port.gains, std::vector<double>{0}) << atOnce;
    EXPECT_FALSE(game.runner().settings().soundOn) << atOnce;
    EXPECT_EQ(game.runner().paused(), !atOnce) << atOnce;
    // Nothing kept: nothing to continue.
    EXPECT_EQ(game.kept(), std::nullopt) << atOnce;
  }
}

TEST(PlayerGame, AFixtureMakesATestGameThatKeepsNothingAndTellsWhatFailed) {
  struct Case {
    const char* what;
    const char* lines;
    bool fails;
  } cases[] = {
      {"a fixture", "set ship left 3000\n", false},
      {"a bad line", "set nothing\n", true},
  };
  for (const Case& c : cases) {
    char path[] = "/tmp/graviks-fixture-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::FILE* file = ::fdopen(fd, "w");
    std::fputs(c.lines, file);
    std::fclose(file);
    MemoryStore store;
    keptGame(store);
    const std::string kept = store.documents[keptGameName(kSoundEdition)];
    QuietPort port;
    PlayerGame game(kSoundEdition, port);
    PlayerGame::Setup setup = keptIn(store);
    setup.fixtureFile = path;
    const PlayerGame::Outcome outcome = game.setUp(std::move(setup));
    ::unlink(path);
    EXPECT_EQ(!outcome.fixtureError.empty(), c.fails) << c.what << ": " << outcome.fixtureError;
    // A test keeps no game: the one kept before stays as it was.
    GameRunner& runner = game.runner();
    runner.start();
    runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
    runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
    runner.finish();
    EXPECT_EQ(store.documents[keptGameName(kSoundEdition)], kept) << c.what;
  }
}

}  // namespace
}  // namespace graviks::platform
