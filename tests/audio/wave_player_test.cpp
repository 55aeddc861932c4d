// SPDX-License-Identifier: MIT
// The wave player, heard through SDL's disk audio driver: it records the mixed output (44100 Hz,
// 16-bit, stereo) to a file in real time, so the tests compare what was played sample by sample.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdl/i_sound.h"
#include "tests/lib/files.h"
#include "tests/lib/recording.h"

namespace graviks {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using recording::compareMix;
using recording::Frame;
using recording::Frames;
using recording::recordedFrames;
using recording::Verdict;
using test_files::readFile;

constexpr int kRate = 44100;
constexpr std::uintmax_t kSizeCap = std::uintmax_t{64} << 20;
constexpr std::size_t kHeaderSize = 44;

// 16-bit samples; stereo ones interleave left and right.
using Samples = std::vector<std::int16_t>;

// A stereo tone. A cosine starts at its peak, so the first frame of a sound is never silent and
// shows where the sound begins in the recording.
Samples tone(double leftHz, double rightHz, double seconds, double amplitude) {
  Samples samples;
  const auto frames = static_cast<int>(seconds * kRate);
  for (int i = 0; i < frames; ++i) {
    const double phase = 2 * std::numbers::pi * i / kRate;
    samples.push_back(static_cast<std::int16_t>(std::lround(amplitude * std::cos(leftHz * phase))));
    samples.push_back(
        static_cast<std::int16_t>(std::lround(amplitude * std::cos(rightHz * phase))));
  }
  return samples;
}

// A stereo sound of one constant level: mixed sounds of this kind simply add up.
Samples level(std::int16_t value, double seconds) {
  return Samples(static_cast<std::size_t>(seconds * kRate) * 2, value);
}

Samples leftOnly(const Samples& stereo) {
  Samples mono;
  for (std::size_t i = 0; i < stereo.size(); i += 2) mono.push_back(stereo[i]);
  return mono;
}

Samples bothSides(const Samples& mono) {
  Samples stereo;
  for (const std::int16_t sample : mono) stereo.insert(stereo.end(), {sample, sample});
  return stereo;
}

void putLittleEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The canonical 44-byte header of 16-bit PCM at 44100 Hz announcing dataBytes of samples.
std::string waveHeader(int channels, std::uint32_t dataBytes) {
  const auto blockAlign = static_cast<std::uint32_t>(channels * 2);
  std::string bytes = "RIFF";
  putLittleEndian(bytes, 36 + dataBytes, 4);
  bytes += "WAVEfmt ";
  putLittleEndian(bytes, 16, 4);
  putLittleEndian(bytes, 1, 2);  // PCM
  putLittleEndian(bytes, static_cast<std::uint32_t>(channels), 2);
  putLittleEndian(bytes, kRate, 4);
  putLittleEndian(bytes, kRate * blockAlign, 4);
  putLittleEndian(bytes, blockAlign, 2);
  putLittleEndian(bytes, 16, 2);
  bytes += "data";
  putLittleEndian(bytes, dataBytes, 4);
  return bytes;
}

std::string pcm(const Samples& samples) {
  std::string bytes;
  for (const std::int16_t sample : samples) {
    putLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
  }
  return bytes;
}

std::string wave(const Samples& samples, int channels = 2) {
  const std::string data = pcm(samples);
  return waveHeader(channels, static_cast<std::uint32_t>(data.size())) + data;
}

void write(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A stereo wave file of exactly fileSize bytes that begins with the sound start and is silent
// after it; the silence takes no room on disk.
void bigWave(const fs::path& file, std::uintmax_t fileSize, const Samples& start) {
  write(file, waveHeader(2, static_cast<std::uint32_t>(fileSize - kHeaderSize)) + pcm(start));
  fs::resize_file(file, fileSize);
}

// Stereo samples, left and right interleaved, as frames.
Frames framesOf(const Samples& stereo) {
  Frames frames;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
    frames.push_back({stereo[i], stereo[i + 1]});
  return frames;
}

// Whether the recording is exactly the expected sounds, sample for sample: each started at or
// after the one before and mixed over silence, followed by 0.1 s of silence.
Verdict compare(const fs::path& recording, const std::vector<Samples>& sounds) {
  std::vector<Frames> expected;
  for (const Samples& sound : sounds) expected.push_back(framesOf(sound));
  return compareMix(recordedFrames(readFile(recording).value_or("")), expected, 0);
}

// Runs step, and ends the whole test program should it not come back within 10 s: a player that
// hangs must fail the run rather than stall it. Generous on purpose; no speed is measured.
void mustReturn(const std::string& what, const std::function<void()>& step) {
  std::promise<void> returned;
  std::thread watchdog([what, done = returned.get_future()] {
    if (done.wait_for(10s) == std::future_status::timeout) {
      std::fprintf(stderr, "%s did not return within 10 s\n", what.c_str());
      std::_Exit(EXIT_FAILURE);
    }
  });
  step();
  returned.set_value();
  watchdog.join();
}

// Root may read any file whatever its mode. This thread gives that privilege up for a while, and
// so do the player's threads started from it, so that an unreadable file is unreadable to them.
class ObeyFileModes {
 public:
  ObeyFileModes() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, reduced);
  }
  ~ObeyFileModes() { syscall(SYS_capset, &header_, saved_); }
  ObeyFileModes(const ObeyFileModes&) = delete;
  ObeyFileModes& operator=(const ObeyFileModes&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// Each test runs in a fresh working folder, where the recording is made too. The wave files it
// plays are named "test-..." so that the game's own files beside the programs never stand in.
class WavePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = (fs::temp_directory_path() / "graviks-audio-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    previous_ = fs::current_path();
    fs::current_path(folder_);
    record("recording.raw");
  }

  void TearDown() override {
    close();
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // Players made from now on record into the named file of the working folder.
  void record(const fs::path& name) {
    recording_ = folder_ / name;
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording_.c_str(), 1);
  }

  void play(std::string_view name) {
    mustReturn("play()", [&] {
      if (!player_) player_ = std::make_unique<SdlWavePlayer>();
      player_->play(name);
    });
  }

  void close() {
    mustReturn("closing the player", [&] { player_.reset(); });
  }

  // The level of the sounds played from now on.
  void setLevel(double soundLevel) {
    if (!player_) player_ = std::make_unique<SdlWavePlayer>();
    player_->setLevel(soundLevel);
  }

  // Whether the recording is, or within 10 s becomes, exactly the sounds given (see compare).
  ::testing::AssertionResult heard(const std::vector<Samples>& sounds) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const Verdict verdict = compare(recording_, sounds);
      if (verdict.state == Verdict::State::kMatch) return ::testing::AssertionSuccess();
      if (verdict.state == Verdict::State::kWrong || std::chrono::steady_clock::now() > deadline) {
        return ::testing::AssertionFailure() << verdict.why;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  // The loudest left sample once it reaches at least floor, or the loudest after 10 s.
  int loudestOnceAtLeast(int floor) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      int loudest = 0;
      for (const Frame f : recordedFrames(readFile(recording_).value_or(""))) {
        loudest = std::max(loudest, f.left);
      }
      if (loudest >= floor || std::chrono::steady_clock::now() > deadline) return loudest;
      std::this_thread::sleep_for(10ms);
    }
  }

  fs::path folder_;
  fs::path recording_;

 private:
  fs::path previous_;
  std::unique_ptr<SdlWavePlayer> player_;
};

// Names each test of a table after its row.
template <class Row>
std::string rowLabel(const ::testing::TestParamInfo<Row>& row) {
  return row.param.label;
}

const Samples kFire = tone(440, 660, 0.2, 6000);
const Samples kHit = tone(550, 330, 0.15, 5000);
const Samples kMarker = tone(880, 1320, 0.1, 4000);

struct Format {
  const char* label;
  int channels;
};

class FormatTest : public WavePlayerTest, public ::testing::WithParamInterface<Format> {};

TEST_P(FormatTest, PlaysTheSoundAsWritten) {
  const Format& format = GetParam();
  const Samples file = format.channels == 2 ? kFire : leftOnly(kFire);
  write("test-fire.wav", wave(file, format.channels));
  play("test-fire.wav");
  EXPECT_TRUE(heard({format.channels == 2 ? file : bothSides(file)}));
}

INSTANTIATE_TEST_SUITE_P(Waves, FormatTest,
                         ::testing::Values(Format{"Stereo", 2}, Format{"Mono", 1}),
                         rowLabel<Format>);

TEST_F(WavePlayerTest, OverlappingSoundsAreMixed) {
  write("test-fire.wav", wave(kFire));
  write("test-hit.wav", wave(kHit));
  play("test-fire.wav");
  play("test-hit.wav");
  EXPECT_TRUE(heard({kFire, kHit}));
}

TEST_F(WavePlayerTest, TheLevelScalesTheSoundsStartedAfterIt) {
  write("test-level.wav", wave(level(1000, 0.2)));
  setLevel(0.5);
  play("test-level.wav");
  EXPECT_EQ(loudestOnceAtLeast(500), 500);
  // Back to full: alone, or over what is left of the first.
  setLevel(1);
  play("test-level.wav");
  const int loudest = loudestOnceAtLeast(1000);
  EXPECT_TRUE(loudest == 1000 || loudest == 1500) << loudest;
}

TEST_F(WavePlayerTest, WithEveryVoiceBusyTheOldestGivesWay) {
  constexpr int kVoices = 16;
  // Long enough to outlast the sixteen starts on a slow machine (under a thread checker, say).
  write("test-long.wav", wave(level(10, 20)));
  write("test-new.wav", wave(level(1000, 0.2)));
  for (int voice = 1; voice <= kVoices; ++voice) {
    play("test-long.wav");
    // Each start is heard before the next request, so the requests never pile up.
    ASSERT_EQ(loudestOnceAtLeast(10 * voice), 10 * voice);
  }
  play("test-new.wav");
  EXPECT_EQ(loudestOnceAtLeast(1000), 1000 + 10 * (kVoices - 1));
}

// Full scale of 16-bit samples, which a mix that clips reaches.
bool atFullScale(Frame f) {
  return f.left == 32767 || f.left == -32768 || f.right == 32767 || f.right == -32768;
}

int loudness(Frame f) {
  return std::max(std::abs(f.left), std::abs(f.right));
}

TEST_F(WavePlayerTest, SixteenOverlappingGameSoundsNeverReachFullScale) {
  for (const char* name : {"fire.wav", "hit.wav"}) {
    fs::copy_file(fs::path(GRAVIKS_ASSETS) / name, fs::path("test-") += name);
  }
  // A full volley and its hits, all at once: every voice busy.
  for (int i = 0; i < 8; ++i) {
    play("test-fire.wav");
    play("test-hit.wav");
  }
  // The longer sound lasts 0.3 s; the recording is read once it is well past that.
  Frames recorded;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (recorded.size() < kRate && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    recorded = recordedFrames(readFile(recording_).value_or(""));
  }
  ASSERT_GE(recorded.size(), static_cast<std::size_t>(kRate));
  EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(), atFullScale), 0);
  // Loud all the same: the sounds did overlap, and the mix lost little level.
  int loudest = 0;
  for (const Frame f : recorded) loudest = std::max(loudest, loudness(f));
  EXPECT_GE(loudest, 30000);
}

TEST_F(WavePlayerTest, ASoundAloneAfterALoudMixPlaysAsWritten) {
  write("test-loud.wav", wave(tone(440, 440, 0.3, 20000)));
  write("test-fire.wav", wave(kFire));
  for (int i = 0; i < 4; ++i) play("test-loud.wav");
  // The loud mix, then two seconds of silence: the level has come back.
  Frames recorded;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    recorded = recordedFrames(readFile(recording_).value_or(""));
    const auto lastHeard =
        std::find_if(recorded.rbegin(), recorded.rend(), [](Frame f) { return f != Frame{}; });
    if (lastHeard != recorded.rend() && lastHeard - recorded.rbegin() >= 2 * kRate) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loud mix never ended";
    std::this_thread::sleep_for(50ms);
  }
  int loudest = 0;
  for (const Frame f : recorded) loudest = std::max(loudest, loudness(f));
  ASSERT_LT(loudest, 32767) << "the loud mix clipped";

  play("test-fire.wav");
  const std::size_t before = recorded.size();
  const auto later = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    recorded = recordedFrames(readFile(recording_).value_or(""));
    const Frames after(recorded.begin() + static_cast<std::ptrdiff_t>(before), recorded.end());
    const Verdict verdict = compareMix(after, {framesOf(kFire)}, 0);
    if (verdict.state == Verdict::State::kMatch) break;
    ASSERT_TRUE(verdict.state == Verdict::State::kNotYet &&
                std::chrono::steady_clock::now() < later)
        << verdict.why;
    std::this_thread::sleep_for(20ms);
  }
}

// The names of this process's threads that SDL started for a sound device.
std::vector<std::string> audioThreads() {
  std::vector<std::string> names;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
    std::string name = readFile(task.path() / "comm").value_or("");
    if (name.starts_with("SDLAudio")) names.push_back(std::move(name));
  }
  return names;
}

TEST_F(WavePlayerTest, ClosesAnIdleDeviceAndOpensItForTheNextSound) {
  write("test-fire.wav", wave(kFire));
  write("test-hit.wav", wave(kHit));
  play("test-fire.wav");
  ASSERT_TRUE(heard({kFire}));
  EXPECT_FALSE(audioThreads().empty());
  // Nothing sounds now: within seconds the device closes, and SDL's audio thread with it.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!audioThreads().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(audioThreads().empty()) << "the sound device is still open";

  // The next sound opens it again, here into a new recording, and plays at once.
  const fs::path first = recording_;
  record("second.raw");
  play("test-hit.wav");
  ASSERT_TRUE(heard({kHit}));
  const Frames recorded = recordedFrames(readFile(recording_).value_or(""));
  const auto start =
      std::find_if(recorded.begin(), recorded.end(), [](Frame f) { return f != Frame{}; });
  EXPECT_LT(start - recorded.begin(), 2048) << "the sound came late after the device opened";
  EXPECT_EQ(compare(first, {kFire}).state, Verdict::State::kMatch);
}

struct Unplayable {
  const char* label;
  void (*make)(const fs::path& file);
};

const Unplayable kUnplayable[] = {
    {"Missing", [](const fs::path&) {}},
    {"Empty", [](const fs::path& file) { write(file, ""); }},
    {"CutShort",
     [](const fs::path& file) {
       std::string bytes = wave(kFire);
       bytes.resize(kHeaderSize + (bytes.size() - kHeaderSize) / 2);
       write(file, bytes);
     }},
    {"UnknownEncoding",
     [](const fs::path& file) {
       std::string bytes = wave(kFire);
       bytes[20] = 0x77;  // the format tag
       write(file, bytes);
     }},
    {"NotAWave", [](const fs::path& file) { write(file, "Zorvex vs. Graviks\n"); }},
    {"Folder", [](const fs::path& file) { fs::create_directory(file); }},
    {"PipeNobodyWrites", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    {"Unreadable",
     [](const fs::path& file) {
       write(file, wave(kFire));
       fs::permissions(file, fs::perms::none);
       const int fd = ::open(file.c_str(), O_RDONLY);
       EXPECT_LT(fd, 0) << "the test itself can still read the file";
       if (fd >= 0) ::close(fd);
     }},
    {"OverTheSizeCap", [](const fs::path& file) { bigWave(file, kSizeCap + 4, kFire); }},
};

class UnplayableTest : public WavePlayerTest, public ::testing::WithParamInterface<Unplayable> {};

TEST_P(UnplayableTest, IsSilentAndTheNextSoundStillPlays) {
  const ObeyFileModes asAnyUser;
  GetParam().make("test-fire.wav");
  write("test-hit.wav", wave(kMarker));
  play("test-fire.wav");
  play("test-hit.wav");
  EXPECT_TRUE(heard({kMarker}));
}

INSTANTIATE_TEST_SUITE_P(Files, UnplayableTest, ::testing::ValuesIn(kUnplayable),
                         rowLabel<Unplayable>);

TEST_F(WavePlayerTest, PlaysAFileAtTheSizeCap) {
  bigWave("test-fire.wav", kSizeCap, kFire);
  play("test-fire.wav");
  EXPECT_TRUE(heard({kFire}));
}

TEST_F(WavePlayerTest, ClosesWhileABigFileLoads) {
  bigWave("test-fire.wav", kSizeCap, kFire);
  play("test-fire.wav");
  close();
}

TEST_F(WavePlayerTest, FollowsTheFileOnDisk) {
  const Samples sameSize = tone(770, 220, 0.2, 6000);
  std::vector<Samples> sounds;
  const auto step = [&](const Samples& expected) {
    sounds.push_back(expected);
    EXPECT_TRUE(heard(sounds));
  };

  play("test-fire.wav");  // not there yet
  write("test-hit.wav", wave(kMarker));
  play("test-hit.wav");
  step(kMarker);

  write("test-fire.wav", wave(kFire));
  play("test-fire.wav");
  step(kFire);

  write("test-fire.wav", wave(sameSize));  // same file, same size: only its times tell
  play("test-fire.wav");
  step(sameSize);

  write("test-fire.new", wave(kHit));
  fs::rename("test-fire.new", "test-fire.wav");
  play("test-fire.wav");
  step(kHit);

  fs::remove("test-fire.wav");
  play("test-fire.wav");
  play("test-hit.wav");
  step(kMarker);
}

enum class Entry { kNothing, kSound, kFolder };
enum class Place { kWorkDir, kBesideProgram, kDataDir };

struct Lookup {
  const char* label;
  Entry workDir;
  Entry besideProgram;
  Entry dataDir;
  Place heard;
};

class LookupTest : public WavePlayerTest, public ::testing::WithParamInterface<Lookup> {};

TEST_P(LookupTest, FindsTheFileInOrder) {
  const Lookup& lookup = GetParam();
  // Other test programs may run beside this one: the name is this process's own.
  const std::string name = "lookup-" + std::to_string(::getpid()) + ".wav";
  const fs::path folders[] = {folder_, fs::read_symlink("/proc/self/exe").parent_path(),
                              GRAVIKS_DATADIR};
  const Entry entries[] = {lookup.workDir, lookup.besideProgram, lookup.dataDir};
  const Samples sounds[] = {kFire, kHit, kMarker};
  fs::create_directories(folders[2]);
  for (int place = 0; place < 3; ++place) {
    if (entries[place] == Entry::kSound) write(folders[place] / name, wave(sounds[place]));
    if (entries[place] == Entry::kFolder) fs::create_directory(folders[place] / name);
  }
  play(name);
  EXPECT_TRUE(heard({sounds[static_cast<int>(lookup.heard)]}));
  close();
  for (const fs::path& folder : folders) fs::remove_all(folder / name);
}

INSTANTIATE_TEST_SUITE_P(Places, LookupTest,
                         ::testing::Values(Lookup{"WorkDirFirst", Entry::kSound, Entry::kSound,
                                                  Entry::kSound, Place::kWorkDir},
                                           Lookup{"BesideProgramNext", Entry::kNothing,
                                                  Entry::kSound, Entry::kSound,
                                                  Place::kBesideProgram},
                                           Lookup{"DataDirLast", Entry::kNothing, Entry::kNothing,
                                                  Entry::kSound, Place::kDataDir},
                                           Lookup{"FolderPassedOver", Entry::kFolder, Entry::kSound,
                                                  Entry::kNothing, Place::kBesideProgram}),
                         rowLabel<Lookup>);

TEST_F(WavePlayerTest, WithoutADeviceIsSilentAndLeavesTheSoundSystemAsFound) {
  write("test-fire.wav", wave(kFire));
  play("test-fire.wav");
  ASSERT_TRUE(heard({kFire}));
  close();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);
  const fs::path first = recording_;

  ::setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
  play("test-fire.wav");
  play("test-fire.wav");
  // Not a measurement: closing at once would drop the requests before the player tried them.
  std::this_thread::sleep_for(300ms);
  close();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);

  record("second.raw");
  write("test-hit.wav", wave(kHit));
  play("test-hit.wav");
  EXPECT_TRUE(heard({kHit}));
  // The first device was closed: nothing after it went into its recording.
  EXPECT_EQ(compare(first, {kFire}).state, Verdict::State::kMatch);
}

// A FIFO as the disk driver's file: opening the device waits until someone reads from it, as a
// sound server that never answers would.
class HangingDeviceTest : public WavePlayerTest {
 protected:
  void SetUp() override {
    WavePlayerTest::SetUp();
    fifo_ = folder_ / "device";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    ::setenv("SDL_DISKAUDIOFILE", fifo_.c_str(), 1);
  }

  fs::path fifo_;
};

TEST_F(HangingDeviceTest, ClosingWaitsOnlyABoundedTime) {
  write("test-fire.wav", wave(kFire));
  SdlWavePlayer player;
  player.play("test-fire.wav");
  std::this_thread::sleep_for(200ms);
  bool finished = true;
  const auto start = std::chrono::steady_clock::now();
  mustReturn("closing a player stuck in the device", [&] { finished = player.close(); });
  EXPECT_FALSE(finished);
  std::printf("closing took %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count()));
  // The worker left behind may now open the device, see that it is stopped and close it.
  const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(reader, 0);
  std::this_thread::sleep_for(100ms);
  if (reader >= 0) ::close(reader);
}

// The sounds requested while the device would not open are dropped when it does, not played in a
// burst; a sound requested afterwards plays as usual.
TEST_F(HangingDeviceTest, SoundsRequestedWhileStuckAreDropped) {
  write("test-fire.wav", wave(kFire));
  write("test-hit.wav", wave(kMarker));
  play("test-fire.wav");
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(60ms);
    play("test-fire.wav");
  }
  std::this_thread::sleep_for(300ms);
  // Whatever the device writes from now on goes into the recording.
  std::thread reader([fifo = fifo_, recording = recording_] {
    std::ifstream in(fifo, std::ios::binary);
    std::ofstream out(recording, std::ios::binary);
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      out.write(buffer, in.gcount());
      out.flush();
    }
  });
  std::this_thread::sleep_for(200ms);
  play("test-hit.wav");
  EXPECT_TRUE(heard({kMarker}));
  close();
  reader.join();
}

}  // namespace
}  // namespace graviks
