// SPDX-License-Identifier: MIT
// Every game's recording: the one in memory is the text a file gets, a game continued twice
// carries its recording in the kept game (written at the stop, never every few seconds) and
// replays from its start, memory goes on into the store past its limit, into a plain file and
// nothing put in its place, and a watch checks a recording by replaying it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/keeper.h"
#include "platform/runner.h"
#include "platform/watch.h"
#include "script/record.h"
#include "tests/lib/memory_store.h"

namespace graviks::platform {
namespace {

struct Ended {};

// A window whose outer size the test sets; it ends the program by throwing.
class SizedPort final : public Port {
 public:
  OuterSize outerSize() override { return outer; }
  Frame frameOf(const Form1& form) override {
    return platform::frameOf(form, kClientPixelsWide, kClientPixelsHigh);
  }
  void show(const Frame&, const Frame&) override {}
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void end() override { throw Ended{}; }
  void runTimers(bool) override {}
  void soundLevel(double) override {}

  OuterSize outer = kDefaultOuterSize;
};

// A few seconds of play of every kind: drift, aim, a shot, a flight, a resized window.
void play(GameRunner& runner, SizedPort& port, int part) {
  runner.start();
  for (int i = 0; i < 20; ++i) {
    runner.tick(Timer::MoveRocks);
    runner.mouseMove(1000.0F + 90.0F * static_cast<float>(i + part), 2000.5F);
    runner.tick(Timer::tmrFire);
    runner.tick(Timer::tmrFire);
    if (i == 10) runner.mouseDown(MouseButton::kLeft, 3000, 2500);
    if (i == 15) runner.mouseDown(MouseButton::kRight, 7300, 4500);
    runner.tick(Timer::Timer1);
    if (i == 5) port.outer = {12000.0F + 15.0F * static_cast<float>(part), 9000};
  }
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Recordings, MemoryHoldsTheTextTheFileGetsAndItReplaysToItsFinalState) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("graviks-rec-" + std::to_string(getpid()));
  SizedPort port;
  GameRunner runner(kSoundEdition, port);
  runner.recordAlso(std::make_unique<script::FileSink>(file.string(), nullptr));
  play(runner, port, 0);
  runner.finish();
  const std::string text = fileText(file);
  std::filesystem::remove(file);
  ASSERT_NE(runner.recordedGame(), nullptr);
  EXPECT_EQ(runner.recordedGame()->text(), text);
  EXPECT_NE(text.find("\n# final "), std::string::npos);
  EXPECT_NO_THROW(readRecording(kSoundEdition, text));
}

TEST(Recordings, AGameContinuedTwiceCarriesItsRecordingAndReplaysFromItsStart) {
  test::MemoryStore store;
  std::optional<std::string> carried;
  for (int part = 0; part < 3; ++part) {
    SizedPort port;
    GameRunner runner(kSoundEdition, port);
    GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
    keeper.carryRecordings();
    if (part > 0) {
      const std::optional<script::SavedGame> saved = keeper.kept();
      ASSERT_TRUE(saved) << "part " << part;
      ASSERT_TRUE(keeper.keptRecording()) << "part " << part;
      // What the earlier part recorded is where this part's recording starts.
      EXPECT_EQ(*keeper.keptRecording(), carried->substr(0, carried->find("# final ")));
      runner.continueFrom(*saved, keeper.keptRecording());
      port.outer = saved->outer;
    }
    runner.keepWith(keeper);
    play(runner, port, part);
    runner.finish();
    carried = runner.recordedGame()->text();
    // The whole game, not only this part, ends in the state this part ended in.
    EXPECT_NO_THROW(readRecording(kSoundEdition, *carried)) << "part " << part;
  }
  EXPECT_EQ(carried->rfind(script::recordingHeader(kSoundEdition), 0), 0u);
  // Once: the parts go on from each other, the header is not written again.
  EXPECT_EQ(carried->find("# Graviks", 1), std::string::npos);
}

TEST(Recordings, AGameContinuedTwiceOnThePageCarriesItsRecordingApartAndReplaysFromItsStart) {
  // The page: the game alone in its storage, the recording apart; the loaded game has started,
  // waiting for the player, when the Continue button continues the kept one; the page left keeps
  // the game as it stands, without finishing it.
  test::MemoryStore store;
  test::MemoryApart apart;
  std::string whole;
  for (int part = 0; part < 3; ++part) {
    SizedPort port;
    GameRunner runner(kSoundEdition, port);
    GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
    keeper.carryRecordingsApart(apart);
    runner.keepWith(keeper);
    runner.start();
    if (part > 0) {
      const std::optional<script::SavedGame> saved = keeper.kept();
      ASSERT_TRUE(saved) << "part " << part;
      ASSERT_TRUE(keeper.keptRecording()) << "part " << part;
      runner.continueFrom(*saved, keeper.keptRecording());
    }
    play(runner, port, part);
    if (part < 2) {
      runner.keepNow();
      continue;
    }
    runner.finish();
    whole = runner.recordedGame()->text();
  }
  EXPECT_TRUE(apart.said.empty()) << apart.said.front();
  EXPECT_EQ(whole.rfind(script::recordingHeader(kSoundEdition), 0), 0u);
  EXPECT_EQ(whole.find("# Graviks", 1), std::string::npos);
  EXPECT_NO_THROW(readRecording(kSoundEdition, whole));
}

TEST(Recordings, OnlyTheStopCarriesTheRecordingTheOffersLeaveItOut) {
  test::MemoryStore store;
  SizedPort port;
  GameRunner runner(kSoundEdition, port);
  GameKeeper keeper(store, kSoundEdition, GameKeeper::Writes::kAtOnce);
  keeper.carryRecordings();
  runner.keepWith(keeper);
  play(runner, port, 0);
  // Every few seconds the game alone: the recording, grown since, would be written whole again.
  const auto t0 = std::chrono::steady_clock::now();
  runner.offer(t0);
  runner.offer(t0 + kKeepEvery);
  ASSERT_EQ(store.writes.size(), 1u);
  EXPECT_FALSE(splitKeptDocument(store.writes.back()).recording) << store.writes.back();
  runner.finish();
  ASSERT_EQ(store.writes.size(), 2u);
  const KeptDocument kept = splitKeptDocument(store.writes.back());
  EXPECT_EQ(kept.game, store.writes.front());
  ASSERT_TRUE(kept.recording);
  EXPECT_EQ(kept.recording->rfind(script::recordingHeader(kSoundEdition), 0), 0u);
}

// A sink that keeps what it gets, for an overflow.
class KeptSink final : public script::RecordSink {
 public:
  explicit KeptSink(std::string& text) : text_(text) {}
  std::optional<std::string> append(std::string_view lines) override {
    text_ += lines;
    return std::nullopt;
  }
  std::string name() const override { return "the test's sink"; }

 private:
  std::string& text_;
};

TEST(Recordings, MemoryGoesOnIntoTheOverflowPastItsLimitOrStops) {
  std::string overflowed;
  script::MemorySink sink(
      10,
      [](void* text) -> std::unique_ptr<script::RecordSink> {
        return std::make_unique<KeptSink>(*static_cast<std::string*>(text));
      },
      &overflowed);
  EXPECT_FALSE(sink.append("move 1 2\n"));
  EXPECT_EQ(sink.text(), "move 1 2\n");
  EXPECT_FALSE(sink.append("tick rocks\n"));
  EXPECT_EQ(overflowed, "move 1 2\ntick rocks\n");
  EXPECT_TRUE(sink.text().empty());
  EXPECT_NE(sink.overflowed(), nullptr);

  script::MemorySink bounded(10);
  EXPECT_FALSE(bounded.append("move 1 2\n"));
  EXPECT_TRUE(bounded.append("tick rocks\n"));
  EXPECT_EQ(bounded.text(), "move 1 2\n");
}

TEST(Recordings, AFileTheGameKeepsIsAPlainFileAndNothingPutInItsPlace) {
  char dir[] = "/tmp/graviks-recording-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path folder(dir);
  const std::filesystem::path file = folder / "recording-sound";
  const std::filesystem::path other = folder / "scores-sound";
  std::ofstream(other) << "kept\n";
  using Kind = script::FileSink::Kind;
  const auto opened = [&](Kind kind) {
    try {
      script::FileSink(file.string(), nullptr, kind).append("move 1 2\n");
      return std::string();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
  };
  const std::string cannot = "cannot record into '" + file.string() + "': ";

  std::ofstream(file) << "an older game's\n";
  EXPECT_EQ(opened(Kind::kKeptByGame), "");
  EXPECT_EQ(fileText(file), "move 1 2\n");
  std::filesystem::remove(file);

  // A link to another file: the game's own would be emptied and written over.
  std::filesystem::create_symlink(other, file);
  EXPECT_EQ(opened(Kind::kKeptByGame), cannot + "it is a symbolic link");
  EXPECT_EQ(fileText(other), "kept\n");
  EXPECT_EQ(opened(Kind::kNamedByPlayer), "");
  EXPECT_EQ(fileText(other), "move 1 2\n");
  std::filesystem::remove(file);

  // A pipe with no reader would hold the game for ever.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(opened(Kind::kKeptByGame), cannot + std::strerror(ENXIO));
  const int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(opened(Kind::kKeptByGame), cannot + "it is not a plain file");
  close(reader);
  std::filesystem::remove(file);

  std::filesystem::create_directory(file);
  EXPECT_EQ(opened(Kind::kKeptByGame), cannot + std::strerror(EISDIR));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace graviks::platform
