// SPDX-License-Identifier: MIT
// The keeper of the game in play, over a store held in memory: when it writes, what, and what it
// makes of what it finds.
#include "platform/keeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/lib/memory_store.h"
#include "tests/lib/quiet_host.h"

namespace graviks::platform {
namespace {

using std::chrono::steady_clock;
using test::MemoryApart;
using test::MemoryStore;

// The program stops: the game as it stands is handed over, and every write done.
void stop(GameKeeper& keeper, const Game* game) {
  keeper.keep(game, kDefaultOuterSize, 16);
  ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
}

class KeeperTest : public ::testing::TestWithParam<GameKeeper::Writes> {
 protected:
  KeeperTest() { Form_Load(game); }

  std::string text() const { return script::writeSavedGame(game, kDefaultOuterSize, 16); }

  MemoryStore store;
  test::QuietHost host;
  Game game{kSoundEdition, host};
  steady_clock::time_point t0 = steady_clock::now();
};

TEST_P(KeeperTest, WritesEveryFewSecondsOnlyWhatChanged) {
  {
    GameKeeper keeper(store, kSoundEdition, GetParam());
    keeper.offer(game, kDefaultOuterSize, 16, t0);  // a game just started: nothing yet
    keeper.offer(game, kDefaultOuterSize, 16, t0 + kKeepEvery - std::chrono::milliseconds(1));
    stop(keeper, nullptr);
  }
  EXPECT_TRUE(store.writes.empty());

  GameKeeper keeper(store, kSoundEdition, GetParam());
  keeper.offer(game, kDefaultOuterSize, 16, t0);
  keeper.offer(game, kDefaultOuterSize, 16, t0 + kKeepEvery);      // written
  keeper.offer(game, kDefaultOuterSize, 16, t0 + 2 * kKeepEvery);  // unchanged: not written
  game.form.Score.caption = "10";
  keeper.offer(game, kDefaultOuterSize, 16, t0 + 2 * kKeepEvery);  // too soon
  keeper.offer(game, kDefaultOuterSize, 16, t0 + 3 * kKeepEvery);  // written
  const std::string scored = text();
  stop(keeper, &game);  // unchanged since: not written again
  // In the background a text handed before the last one was written may give way to it.
  const std::size_t least = GetParam() == GameKeeper::Writes::kInBackground ? 1 : 2;
  ASSERT_GE(store.writes.size(), least);
  ASSERT_LE(store.writes.size(), 2u);
  EXPECT_EQ(store.writes.back(), scored);
  EXPECT_EQ(store.documents.at(keptGameName(kSoundEdition)), scored);
}

TEST_P(KeeperTest, AnOfferOfTheGameAloneLeavesTheRecordingOfAnUnchangedGame) {
  const std::string recording = script::recordingHeader(kSoundEdition) + "tick MoveRocks\n";
  store.documents[keptGameName(kSoundEdition)] = text() + recording;
  GameKeeper keeper(store, kSoundEdition, GetParam());
  keeper.carryRecordings();
  ASSERT_TRUE(keeper.kept());
  EXPECT_EQ(keeper.keptRecording(), recording);
  keeper.offer(game, kDefaultOuterSize, 16, t0);
  keeper.offer(game, kDefaultOuterSize, 16, t0 + kKeepEvery);  // unchanged: not written
  ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
  EXPECT_TRUE(store.writes.empty());
  // Once the game changes, the offers write it alone, as a power cut would leave it.
  game.form.Score.caption = "10";
  keeper.offer(game, kDefaultOuterSize, 16, t0 + 2 * kKeepEvery);
  ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
  ASSERT_EQ(store.writes.size(), 1u);
  EXPECT_EQ(store.writes.back(), text());
}

TEST_P(KeeperTest, AFailedWriteIsTriedAgainThoughTheGameStandsStill) {
  GameKeeper keeper(store, kSoundEdition, GetParam());
  store.refuse = true;  // a lock held elsewhere, a full disk
  keeper.offer(game, kDefaultOuterSize, 16, t0);
  keeper.offer(game, kDefaultOuterSize, 16, t0 + kKeepEvery);
  ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
  EXPECT_TRUE(store.writes.empty());
  store.refuse = false;
  keeper.offer(game, kDefaultOuterSize, 16, t0 + 2 * kKeepEvery);
  stop(keeper, &game);
  ASSERT_EQ(store.writes.size(), 1u);
  EXPECT_EQ(store.writes.back(), text());
}

TEST_P(KeeperTest, KeepsTheGameAtTheStopAndDropsItAtTheEnd) {
  {
    GameKeeper keeper(store, kSoundEdition, GetParam());
    stop(keeper, &game);
  }
  ASSERT_EQ(store.writes.size(), 1u);
  GameKeeper keeper(store, kSoundEdition, GetParam());
  const std::optional<script::SavedGame> kept = keeper.kept();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->form.rock.size(), 4u);
  // The continued game ends: nothing is left to continue.
  keeper.gameOver();
  ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
  EXPECT_EQ(store.documents.at(keptGameName(kSoundEdition)), "");
  EXPECT_FALSE(GameKeeper(store, kSoundEdition, GetParam()).kept());
}

TEST_P(KeeperTest, AGameThatEndsUnkeptLeavesTheKeptOneAlone) {
  store.documents[keptGameName(kSoundEdition)] = text();
  GameKeeper keeper(store, kSoundEdition, GetParam());
  keeper.gameOver();
  ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
  EXPECT_TRUE(store.writes.empty());
  EXPECT_TRUE(keeper.kept());
}

TEST_P(KeeperTest, PutsAsideWhatCannotBeContinued) {
  const std::vector<std::string> damages = {"garbage", text().substr(0, 100),
                                            "graviks saved game 2\n"};
  for (const std::string& damaged : damages) {
    store.documents[keptGameName(kSoundEdition)] = damaged;
    EXPECT_FALSE(GameKeeper(store, kSoundEdition, GetParam()).kept());
    EXPECT_FALSE(store.documents.contains(keptGameName(kSoundEdition)));
  }
  ASSERT_EQ(store.asides.size(), 3u);
  EXPECT_NE(store.asides[2].find("later version"), std::string::npos) << store.asides[2];
  // The other edition's game is not this one's.
  store.documents[keptGameName(kSoundEdition)] = text();
  EXPECT_FALSE(GameKeeper(store, kSilentEdition, GetParam()).kept());
  EXPECT_TRUE(GameKeeper(store, kSoundEdition, GetParam()).kept());
}

// A few events of a game, recorded.
std::unique_ptr<script::Recorder> recorded() {
  auto recorder = std::make_unique<script::Recorder>(
      kSoundEdition, std::make_unique<script::MemorySink>(std::size_t{1} << 20));
  recorder->outerRead(kDefaultOuterSize);
  recorder->tick(Timer::MoveRocks);
  recorder->down(MouseButton::kLeft, 3000, 2500);
  recorder->tick(Timer::tmrFire);
  return recorder;
}

TEST_P(KeeperTest, ARecordingKeptApartGoesBesideTheGameAloneAndComesBackWithIt) {
  MemoryApart apart;
  const std::string name = keptGameName(kSoundEdition);
  const std::unique_ptr<script::Recorder> recorder = recorded();
  {
    GameKeeper keeper(store, kSoundEdition, GetParam());
    keeper.carryRecordingsApart(apart);
    // Offers write the game alone, and nothing apart.
    keeper.offer(game, kDefaultOuterSize, 16, t0);
    keeper.offer(game, kDefaultOuterSize, 16, t0 + kKeepEvery);
    EXPECT_EQ(apart.puts, 0);
    // Hidden, then left: the game alone in the store, the game and its recording apart, once.
    keeper.keep(&game, kDefaultOuterSize, 16, recorder.get());
    keeper.keep(&game, kDefaultOuterSize, 16, recorder.get());
    ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
  }
  EXPECT_EQ(store.documents.at(name), text());
  EXPECT_EQ(apart.puts, 1);
  const std::string soFar = *recorder->soFar();
  EXPECT_EQ(apart.documents.at(name).text, text() + soFar);

  GameKeeper keeper(store, kSoundEdition, GetParam());
  keeper.carryRecordingsApart(apart);
  ASSERT_TRUE(keeper.kept());
  EXPECT_EQ(keeper.keptRecording(), soFar);
  EXPECT_EQ(apart.said, std::vector<std::string>{});
  // Left again unchanged: nothing written twice.
  keeper.keep(&game, kDefaultOuterSize, 16, recorder.get());
  EXPECT_EQ(apart.puts, 1);
  // The game ends: its recording apart goes with it.
  keeper.gameOver();
  ASSERT_TRUE(keeper.writer().wait(steady_clock::now() + std::chrono::minutes(1)));
  EXPECT_FALSE(apart.documents.contains(name));
  // Without a kept game, nothing is asked of the page.
  apart.reads.clear();
  GameKeeper after(store, kSoundEdition, GetParam());
  after.carryRecordingsApart(apart);
  EXPECT_FALSE(after.kept());
  EXPECT_TRUE(apart.reads.empty());
}

TEST_P(KeeperTest, ARecordingApartThatDoesNotGoWithTheKeptGameIsDroppedWithALine) {
  const std::string name = keptGameName(kSoundEdition);
  const std::string recording = script::recordingHeader(kSoundEdition) + "\ntick rocks\n";
  Game other = game;
  other.form.Score.caption = "10";
  const std::string otherGame = script::writeSavedGame(other, kDefaultOuterSize, 16);
  struct Case {
    const char* what;
    std::optional<Document> apart;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"none", std::nullopt, "is missing"},
      {"damaged", Document{Document::Kind::kUnreadable, "not a compressed recording"},
       "is damaged: not a compressed recording"},
      {"unread", Document{Document::Kind::kFailed, "the database is closed"},
       "cannot be read: the database is closed"},
      {"another moment", Document{Document::Kind::kText, otherGame + recording},
       "was kept with another game, or an earlier moment of this one"},
      {"no recording", Document{Document::Kind::kText, text()},
       "is damaged: it holds no recording"},
      {"garbage", Document{Document::Kind::kText, "garbage"},
       "was kept with another game, or an earlier moment of this one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryApart apart;
    if (c.apart) apart.documents[name] = *c.apart;
    store.documents[name] = text();
    GameKeeper keeper(store, kSoundEdition, GetParam());
    keeper.carryRecordingsApart(apart);
    // The game continues all the same, its recording from there.
    EXPECT_TRUE(keeper.kept());
    EXPECT_FALSE(keeper.keptRecording());
    EXPECT_EQ(apart.said,
              std::vector<std::string>{"Graviks-Sound: the kept game's recording (game-sound) " +
                                       std::string(c.why) +
                                       ". The game can be continued, but its recording then "
                                       "starts where it continues and cannot be watched."});
    EXPECT_EQ(store.documents.at(name), text());
  }
}

std::string writesName(const ::testing::TestParamInfo<GameKeeper::Writes>& param) {
  return param.param == GameKeeper::Writes::kAtOnce ? "AtOnce" : "InBackground";
}

INSTANTIATE_TEST_SUITE_P(Writes, KeeperTest,
                         ::testing::Values(GameKeeper::Writes::kInBackground,
                                           GameKeeper::Writes::kAtOnce),
                         writesName);

}  // namespace
}  // namespace graviks::platform
