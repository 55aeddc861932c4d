// SPDX-License-Identifier: MIT
// The desktop's part of a player's game: the stores in the player's folders, what the environment
// asks for tests and bug reports, and the exit status and words when the game cannot start.
#include "platform/desktop/desktop_player.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keeper.h"
#include "platform/player_game.h"
#include "script/saved_game.h"
#include "tests/lib/quiet_port.h"

namespace graviks::platform {
namespace {

namespace fs = std::filesystem;
using test::QuietPort;

// The environment a case runs in, set for its lifetime and put back after.
class Environment {
 public:
  // Notes each variable's present value, or its absence, before setting or unsetting it; only the
  // name pointer is kept, so the names must outlive this object.
  explicit Environment(std::vector<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      const char* was = std::getenv(name);
      saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  // Puts back each noted value; a variable that was unset before is unset again.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  // A copy would put the same values back a second time when it is destroyed.
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(DesktopPlayer, SetsTheGameUpAsTheEnvironmentAndTheCommandLineAsk) {
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string of its own.
  std::string pattern = (fs::temp_directory_path() / "graviks-desktop-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  std::ofstream(folder / "good.fixture") << "set ship left 3000\n";
  std::ofstream(folder / "bad.fixture") << "set nothing\n";
  // A status of nothing means setUp lets the game go on, and a number is the exit status expected;
  // `waits` is whether the runner is left paused, checked only when setUp succeeds.
  struct Case {
    const char* what;
    std::string record, fixture, atOnce;  // "" is unset
    bool continueGame;
    std::optional<int> status;
    const char* said;  // a part of what it says, if anything
    bool waits;
  } cases[] = {
      {"a plain start", "", "", "", false, std::nullopt, nullptr, true},
      {"started at once for a test", "", "", "1", false, std::nullopt, nullptr, false},
      {"--continue with nothing kept", "", "", "", true, std::nullopt,
       "Graviks-Sound: no game to continue: a new game starts\n", true},
      {"a recording's file that cannot be made", (folder / "none/x.rec").string(), "", "", false, 1,
       "Graviks-Sound: ", false},
      {"a fixture that cannot be applied", "", (folder / "bad.fixture").string(), "", false, 2,
       "Graviks-Sound: test fixture: line 1: ", false},
      {"a fixture in force", "", (folder / "good.fixture").string(), "", false, std::nullopt,
       " in force: a test game, whose score is not taken and which is not kept\n", true},
  };
  // Each case makes a fresh environment, player, port and game, but all of them share the same
  // data and config folders.
  for (const Case& c : cases) {
    // Maps "" to an unset variable.
    const auto valueOf = [](const std::string& v) {
      return v.empty() ? std::nullopt : std::optional<std::string>(v);
    };
    // Declared before the player, so the player reads these values, and destroyed after the game
    // at the end of each case.
    Environment environment({{"XDG_DATA_HOME", (folder / "data").string()},
                             {"XDG_CONFIG_HOME", (folder / "config").string()},
                             {"GRAVIKS_RECORD", valueOf(c.record)},
                             {"GRAVIKS_TEST_FIXTURE", valueOf(c.fixture)},
                             {"GRAVIKS_START_AT_ONCE", valueOf(c.atOnce)}});
    std::ostringstream messages;
    DesktopPlayer player(kSoundEdition, messages);
    QuietPort port;
    PlayerGame game(kSoundEdition, port);
    PlayOptions play;
    play.continueGame = c.continueGame;
    EXPECT_EQ(player.setUp(game, play), c.status) << c.what;
    // `said` only has to appear somewhere in the messages; a case with nothing to say must leave
    // them empty.
    if (c.said != nullptr) {
      EXPECT_NE(messages.str().find(c.said), std::string::npos) << c.what << ": " << messages.str();
    } else {
      EXPECT_EQ(messages.str(), "") << c.what;
    }
    // Among the cases that start, only GRAVIKS_START_AT_ONCE leaves the runner running; the others
    // wait.
    if (!c.status) {
      EXPECT_EQ(game.runner().paused(), c.waits) << c.what;
    }
  }
  fs::remove_all(folder);
}

// The game in the player's data folder is kept there, with its recording, and continued from
// there; a recording asked for is written.
TEST(DesktopPlayer, KeepsTheGameInTheDataFolderToContinueAndWritesTheRecordingAskedFor) {
  std::string pattern = (fs::temp_directory_path() / "graviks-desktop-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path recording = folder / "game.rec";
  Environment environment({{"XDG_DATA_HOME", (folder / "data").string()},
                           {"XDG_CONFIG_HOME", (folder / "config").string()},
                           {"GRAVIKS_RECORD", recording.string()},
                           {"GRAVIKS_TEST_FIXTURE", std::nullopt},
                           {"GRAVIKS_START_AT_ONCE", "1"}});
  // Both players write to these messages, so the empty checks at 729 and 746 cover everything said
  // so far.
  std::ostringstream messages;
  {
    // This player, port and game end with the block, before the kept file and the recording are
    // read and the second player starts.
    DesktopPlayer player(kSoundEdition, messages);
    QuietPort port;
    PlayerGame game(kSoundEdition, port);
    ASSERT_EQ(player.setUp(game, PlayOptions{}), std::nullopt) << messages.str();
    GameRunner& runner = game.runner();
    runner.start();
    // This press is what the check at 738 expects to find in the recording, as a line beginning
    // "down ".
    runner.mouseDown(kSoundEdition.flyButton, 3000, 7000);
    // One tick of each timer.
    for (const Timer timer : kTimers) runner.tick(timer);
    runner.finish();
    // Waits up to ten seconds for the writes; the test stops here if they are not done.
    ASSERT_TRUE(runner.writesDone(Clock::now() + std::chrono::seconds(10)));
  }
  EXPECT_EQ(messages.str(), "");
  // Inside XDG_DATA_HOME, the kept game lies in a graviks folder under the edition's own name.
  std::ifstream kept(folder / "data/graviks" / keptGameName(kSoundEdition));
  std::stringstream keptText;
  keptText << kept.rdbuf();
  // The game with the recording it carries.
  EXPECT_NE(splitKeptDocument(keptText.str()).recording, std::nullopt) << keptText.str();
  std::ifstream file(recording);
  std::stringstream recorded;
  recorded << file.rdbuf();
  EXPECT_NE(recorded.str().find("\ndown "), std::string::npos) << recorded.str();
  // --continue takes it up.
  DesktopPlayer player(kSoundEdition, messages);
  QuietPort port;
  PlayerGame game(kSoundEdition, port);
  PlayOptions play;
  play.continueGame = true;
  ASSERT_EQ(player.setUp(game, play), std::nullopt) << messages.str();
  EXPECT_EQ(messages.str(), "");
  // The continued game, written at the default outer size with its count of random draws, must
  // equal the game part of the kept document.
  EXPECT_EQ(script::writeSavedGame(game.runner().game(), kDefaultOuterSize, game.runner().draws()),
            splitKeptDocument(keptText.str()).game);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace graviks::platform
