// SPDX-License-Identifier: MIT
// Recordings on a file system that fills up: a small tmpfs mounted by the test in a mount namespace
// of its own (so that it goes with the test's process), which needs root; elsewhere the test is
// skipped. The recorder writes whole lines only: what a full disk took of a line is taken back,
// the recording ends with its last whole line, and the driver replays it without an error. A best
// score's recording that does not fit costs that recording only: the table is written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editions/edition.h"
#include "game/state/game.h"
#include "platform/headless/driver.h"
#include "platform/posix/folder_shelf.h"
#include "platform/posix/folder_store.h"
#include "platform/runner.h"
#include "platform/scores.h"
#include "script/record.h"
#include "script/words.h"
#include "tests/lib/files.h"
#include "tests/lib/quiet_host.h"

namespace graviks {
namespace {

constexpr std::size_t kFileSystemBytes = 4096;

TEST(Recordings, AFullDiskLeavesWholeLinesThatReplay) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("graviks-full-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  if (const std::string why = test_files::mountSmallFileSystem(folder, kFileSystemBytes, 8);
      !why.empty()) {
    std::filesystem::remove(folder);
    GTEST_SKIP() << "cannot mount a small tmpfs (it needs root): " << why;
  }
  const std::string path = folder / "game.rec";
  test::QuietHost host;
  Game game(kSilentEdition, host);
  ::testing::internal::CaptureStderr();
  {
    script::Recorder recorder(path, kSilentEdition, nullptr);
    recorder.outerRead(kDefaultOuterSize);
    // Moves and ticks written seven events at a time (a box written out before it opens), lines of
    // varied lengths, until well past the room there is: a write that does not fit takes part of a
    // line.
    for (int event = 0; event < 700; ++event) {
      if (event % 2 == 0) {
        recorder.move(static_cast<float>(event) * 3.25f, 4327.5f + static_cast<float>(event));
      } else {
        recorder.tick(Timer::Timer1);
      }
      if (event % 7 == 6) {
        recorder.boxOpened();
        recorder.boxClosed();
      }
    }
    recorder.finish(game, 16);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Graviks: cannot write the recording '" + path + "': No space left on device\n");

  const std::string recording = test_files::readFile(path).value_or("");
  umount2(folder.c_str(), MNT_DETACH);
  std::filesystem::remove(folder);
  ASSERT_FALSE(recording.empty());
  EXPECT_LE(recording.size(), kFileSystemBytes);
  EXPECT_GT(recording.size(), kFileSystemBytes - 7 * 64) << "the lines that fitted were not kept";
  EXPECT_EQ(recording.back(), '\n')
      << "a cut last line: " << recording.substr(recording.size() - 40);
  EXPECT_EQ(recording.find("# final"), std::string::npos);

  std::istringstream script(recording);
  std::ostringstream out, replayErr;
  EXPECT_EQ(platform::runScript(kSilentEdition, script, out, replayErr), 0) << replayErr.str();
  EXPECT_EQ(replayErr.str(), "");
}

// A port that ends the program by throwing, as a game's end would end it.
class EndingPort final : public platform::Port {
 public:
  struct Ended {};
  OuterSize outerSize() override { return kDefaultOuterSize; }
  platform::Frame frameOf(const Form1& form) override { return platform::frameOf(form, 1, 1); }
  void show(const platform::Frame&, const platform::Frame&) override {}
  void playSound(std::string_view) override {}
  void messageBox(std::string_view) override {}
  [[noreturn]] void end() override { throw Ended{}; }
  void runTimers(bool) override {}
  void soundLevel(double) override {}
};

TEST(Recordings, ABestScoresRecordingThatDoesNotFitCostsOnlyItself) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("graviks-shelf-full-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Three pages: the table takes one, and its new copy another while it is written.
  if (const std::string why = test_files::mountSmallFileSystem(folder, 3 * 4096, 16);
      !why.empty()) {
    std::filesystem::remove(folder);
    GTEST_SKIP() << "cannot mount a small tmpfs (it needs root): " << why;
  }
  std::ostringstream messages;
  {
    platform::FolderStore store(folder, "Graviks-Sound", messages);
    platform::FolderShelf shelf(store, "Graviks-Sound", messages);
    EndingPort port;
    platform::GameRunner runner(kSoundEdition, port);
    runner.bestScoresIn(store);
    runner.keepRecordingsOn(shelf);
    // A recording of some 20 kB: more than the room left once the table is written.
    for (int i = 0; i < 1200; ++i) {
      runner.mouseMove(static_cast<float>(1000 + i) + 0.5f, static_cast<float>(2000 + i));
    }
    for (const std::string line :
         {"set rock 0 left 6840", "set rock 0 top 4080", "set caption Score 700"}) {
      runner.set(script::splitWords(line), line);
    }
    EXPECT_THROW(runner.tick(Timer::MoveRocks), EndingPort::Ended);
    ASSERT_NE(runner.recordedGame(), nullptr);
    EXPECT_GT(runner.recordedGame()->text().size(), std::size_t{3 * 4096});
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string()[0] != '.') files.push_back(entry.path().filename());
  }
  const std::string scores = test_files::readFile(folder / "scores-sound").value_or("");
  const std::string told = messages.str();
  umount2(folder.c_str(), MNT_DETACH);
  std::filesystem::remove(folder);
  // The table has the game; no recording, whole or cut, is kept; the player is told why.
  EXPECT_EQ(scores.rfind("graviks-scores 1\nentries 1\n700 1 0 ", 0), 0u) << scores;
  EXPECT_EQ(files, std::vector<std::string>{"scores-sound"});
  EXPECT_NE(told.find("Graviks-Sound: cannot write " + (folder / "best-sound-").string()),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
}

}  // namespace
}  // namespace graviks
