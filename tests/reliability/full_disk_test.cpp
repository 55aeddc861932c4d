// SPDX-License-Identifier: MIT
// Recordings on a file system that fills up: a tmpfs of one page, mounted by the test in a mount
// namespace of its own (so that it goes with the test's process), which needs root; elsewhere the
// test is skipped. The recorder writes whole lines only: what a full disk took of a line is taken
// back, the recording ends with its last whole line, and the driver replays it without an error.
#include <gtest/gtest.h>
#include <sched.h>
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
#include "script/record.h"
#include "tests/lib/files.h"
#include "tests/lib/quiet_host.h"

namespace graviks {
namespace {

constexpr std::size_t kFileSystemBytes = 4096;

// Mounts a tmpfs of kFileSystemBytes on folder, seen by this process only. Returns why it cannot,
// or nothing.
std::string mountSmallFileSystem(const std::string& folder) {
  if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("making the mounts private: ") + std::strerror(errno);
  }
  const std::string options = "size=" + std::to_string(kFileSystemBytes) + ",nr_inodes=8";
  if (mount("graviks-full", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("mount: ") + std::strerror(errno);
  }
  return {};
}

TEST(Recordings, AFullDiskLeavesWholeLinesThatReplay) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("graviks-full-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  if (const std::string why = mountSmallFileSystem(folder); !why.empty()) {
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

}  // namespace
}  // namespace graviks
