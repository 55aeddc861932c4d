// SPDX-License-Identifier: MIT
// The wave player on SDL's audio device. play() runs on the event thread and only hands the name
// to a worker thread; the worker owns everything slow or shared with the sound system: the
// device, the files and the decoded sounds. The voices are mixed on SDL's audio thread. Every
// failure ends in silence and one line on standard error, never in an error the game would see.
#include "platform/sdl/i_sound.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/descriptor.h"

namespace graviks {
namespace {

using platform::Descriptor;

using Clock = std::chrono::steady_clock;

// Requests beyond this many waiting are dropped: a burst of shots while a big file loads must not
// pile up without limit.
constexpr std::size_t kMaxPending = 64;
// A call into the sound system this long means the worker was held up (a device slow to open, a
// sound server that does not answer). The requests made meanwhile belong to a moment gone: those
// older than kStale are dropped then, not played at once in a burst. Short of such a hold-up no
// request is dropped for its age, however slowly the worker gets to it.
constexpr Clock::duration kHeldUp = std::chrono::milliseconds(500);
constexpr Clock::duration kStale = std::chrono::milliseconds(100);

bool stale(Clock::time_point requested) {
  return Clock::now() - requested > kStale;
}

// Voices mixed at once: a full volley of eight shots and their hits.
constexpr std::size_t kVoices = 16;
// The loudest sample the mix lets through, just under full scale: overlapping sounds are brought
// under it rather than clipped. A sound alone that stays under it plays exactly as written.
constexpr int kCeiling = 32000;
// How fast the mix comes back to full level once a loud overlap has passed.
constexpr double kReleaseSeconds = 0.1;
// Once nothing has sounded for this long the device is closed, and with it SDL's audio thread,
// which would otherwise mix silence for as long as the game runs. The next sound opens it again.
constexpr std::chrono::seconds kIdleClose{5};
// Bigger files are not read. The game's sounds are short; 64 MiB is over six minutes of
// CD-quality sound, and anything larger would only cost memory and loading time.
constexpr off_t kMaxFileSize = off_t{64} << 20;
// Files are read in pieces so that closing the player need not wait for a whole big file.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// One version of a file: writing, replacing or touching the file gives another stamp.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;   // nanoseconds
  bool operator==(const FileStamp&) const = default;
};

std::int64_t nanoseconds(const timespec& t) {
  return std::int64_t{t.tv_sec} * 1'000'000'000 + std::int64_t{t.tv_nsec};
}

FileStamp stampOf(const struct stat& s) {
  return {s.st_dev, s.st_ino, s.st_size, nanoseconds(s.st_mtim), nanoseconds(s.st_ctim)};
}

struct FoundFile {
  std::string path;
  FileStamp stamp;
};

// A wave file's sound converted for the device: 16-bit samples, its channels interleaved.
using Wave = std::vector<Sint16>;

struct FreeWav {
  void operator()(Uint8* samples) const { SDL_FreeWAV(samples); }
};

// The whole content of the regular file at path, read without ever blocking on a pipe or device
// that took the file's place since it was looked up; nothing if it cannot be read, is empty, is
// over the size cap, or the player is closing. stamp becomes that of the file actually read.
std::optional<std::vector<Uint8>> readWhole(const std::string& path, FileStamp& stamp,
                                            std::stop_token stop) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  stamp = stampOf(status);
  if (status.st_size == 0 || status.st_size > kMaxFileSize) return std::nullopt;
  std::vector<Uint8> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (stop.stop_requested()) return std::nullopt;
    const ssize_t got =
        ::read(file.get(), bytes.data() + done, std::min(kReadPiece, bytes.size() - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// The voices, added up in 32 bits on SDL's audio thread and brought under kCeiling by a limiter:
// a frame that would go over it lowers the level at once, just enough, and the level comes back
// over kReleaseSeconds. Below the ceiling, at full level, the sum is exact.
class Voices {
 public:
  // Sets the device's sample rate and channels, before the device starts calling mix.
  void configure(int rate, int channels) {
    channels_ = static_cast<std::size_t>(std::max(channels, 1));
    release_ = 1 - std::exp(-1 / (kReleaseSeconds * std::max(rate, 1)));
    gain_ = 1;
    const std::lock_guard lock(mutex_);
    voices_.clear();
    lastHeard_ = Clock::now();
  }

  // The wave sounds from the start of the next buffer. With every voice busy the oldest sound
  // gives way: the newest belongs to what the player has just done.
  void start(const Wave* wave, double level) {
    const std::lock_guard lock(mutex_);
    if (voices_.size() == kVoices) voices_.erase(voices_.begin());
    voices_.push_back({wave, 0, level});
  }

  // Silences the wave's voices; the wave may be freed afterwards.
  void stop(const Wave* wave) {
    const std::lock_guard lock(mutex_);
    std::erase_if(voices_, [wave](const Voice& voice) { return voice.wave == wave; });
  }

  // Whether nothing has sounded for kIdleClose; if something may still, when to ask again.
  bool idle(Clock::time_point* askAgain) {
    const std::lock_guard lock(mutex_);
    *askAgain = lastHeard_ + kIdleClose;
    return voices_.empty() && Clock::now() >= *askAgain;
  }

  // The device's callback: fills the whole buffer, silence included.
  static void SDLCALL mix(void* voices, Uint8* stream, int bytes) {
    static_cast<Voices*>(voices)->mix(reinterpret_cast<Sint16*>(stream),
                                      static_cast<std::size_t>(bytes) / sizeof(Sint16));
  }

 private:
  struct Voice {
    const Wave* wave;
    std::size_t played;  // samples
    double level;        // 0 to 1; at 1 the samples are added as they are
  };

  void mix(Sint16* out, std::size_t samples) {
    {
      const std::lock_guard lock(mutex_);
      if (voices_.empty() && gain_ == 1) {
        std::fill_n(out, samples, Sint16{0});
        return;
      }
      sum_.assign(samples, 0);
      for (Voice& voice : voices_) {
        const std::size_t n = std::min(samples, voice.wave->size() - voice.played);
        const Sint16* from = voice.wave->data() + voice.played;
        if (voice.level == 1) {
          for (std::size_t i = 0; i < n; ++i) sum_[i] += from[i];
        } else {
          for (std::size_t i = 0; i < n; ++i) {
            sum_[i] += static_cast<int>(std::lround(from[i] * voice.level));
          }
        }
        voice.played += n;
      }
      if (!voices_.empty()) lastHeard_ = Clock::now();
      std::erase_if(voices_, [](const Voice& voice) { return voice.played == voice.wave->size(); });
    }
    for (std::size_t frame = 0; frame + channels_ <= samples; frame += channels_) {
      int peak = 0;
      for (std::size_t c = frame; c < frame + channels_; ++c)
        peak = std::max(peak, std::abs(sum_[c]));
      if (peak * gain_ > kCeiling) gain_ = static_cast<double>(kCeiling) / peak;
      for (std::size_t c = frame; c < frame + channels_; ++c) {
        out[c] = static_cast<Sint16>(gain_ == 1 ? sum_[c] : std::lround(sum_[c] * gain_));
      }
      // Within half a step of full level no sample can round differently: full level it is.
      gain_ += (1 - gain_) * release_;
      if ((1 - gain_) * kCeiling < 0.5) gain_ = 1;
    }
  }

  std::mutex mutex_;
  std::vector<Voice> voices_;    // oldest first; guarded by mutex_
  Clock::time_point lastHeard_;  // guarded by mutex_
  // The audio thread's own.
  std::vector<int> sum_;
  double gain_ = 1;
  double release_ = 0;
  std::size_t channels_ = 2;
};

// Everything the worker owns: the sound device and the sounds decoded so far. Used by the worker
// thread only.
class Library {
 public:
  Library() {
    // A relative name is looked for in the working directory, then beside the program, then in
    // the installed data folder that the build names in GRAVIKS_DATADIR.
    folders_.emplace_back();
    std::string beside;
    if (char* base = SDL_GetBasePath()) {
      beside = base;
      folders_.emplace_back(beside);
      SDL_free(base);
    }
#ifdef GRAVIKS_DATADIR
    // A relative data folder counts from the program's folder, so an installed tree still finds
    // its sounds wherever it was installed.
    const std::string data = GRAVIKS_DATADIR "/";
    folders_.emplace_back(data.front() == '/' ? data : beside + data);
#endif
  }

  ~Library() {
    if (device_ == Device::kUntried || device_ == Device::kFailed) return;
    // The audio thread stops before the sounds it reads go.
    if (device_ == Device::kOpen) SDL_CloseAudioDevice(deviceId_);
    sounds_.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void play(const std::string& name, Clock::time_point requested, double level,
            std::stop_token stop) {
    const Clock::time_point opening = Clock::now();
    if (!deviceOpen()) return;
    if (Clock::now() - opening > kHeldUp && stale(requested)) return;
    const std::optional<FoundFile> found = find(name);
    auto known = sounds_.find(name);
    if (!found) {
      if (known != sounds_.end()) forget(known);
      return;
    }
    if (known == sounds_.end() || known->second.path != found->path ||
        known->second.stamp != found->stamp) {
      // The old version, if any, is freed here; should it still be sounding, it stops.
      if (known != sounds_.end()) forget(known);
      Sound fresh{found->path, found->stamp, nullptr};
      fresh.wave = decode(fresh.path, fresh.stamp, stop);
      known = sounds_.emplace(name, std::move(fresh)).first;
    }
    if (known->second.wave) voices_.start(known->second.wave.get(), level);
  }

  // When the device may be found idle, or nothing while it is closed.
  std::optional<Clock::time_point> idleDeadline() {
    Clock::time_point when;
    if (device_ != Device::kOpen) return std::nullopt;
    voices_.idle(&when);
    return when;
  }

  // Closes the device once nothing has sounded for kIdleClose. The sounds stay decoded.
  void closeIfIdle() {
    Clock::time_point when;
    if (device_ != Device::kOpen || !voices_.idle(&when)) return;
    SDL_CloseAudioDevice(deviceId_);
    device_ = Device::kIdle;
  }

 private:
  enum class Device { kUntried, kOpen, kIdle, kFailed };

  // A file as last seen, with its decoded sound, or none when that version cannot be played: an
  // unchanged bad file is not read again.
  struct Sound {
    std::string path;
    FileStamp stamp;
    std::unique_ptr<const Wave> wave;
  };

  // Opened on the first request only, so that a game that never makes a sound never touches the
  // device, and again after it was closed for being idle. Without a device the player stays
  // silent for good.
  bool deviceOpen() {
    if (device_ == Device::kOpen || device_ == Device::kFailed) return device_ == Device::kOpen;
    const bool first = device_ == Device::kUntried;
    device_ = Device::kFailed;
    // ALSA, asked for a device on a machine without a sound card, prints each step of its
    // configuration that failed; the one line below says all a player needs.
    snd_lib_error_set_handler(&ignoreAlsa);
    if (first && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      playWithoutSound(SDL_GetError());
      return false;
    }
    // CD rate, 16-bit stereo; 512 frames (12 ms) keep a shot's sound close to the click. The
    // device may take another rate or number of channels: the sounds are converted to its own.
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = &Voices::mix;
    wanted.userdata = &voices_;
    SDL_AudioSpec got{};
    deviceId_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &got,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (deviceId_ == 0) {
      playWithoutSound(SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      sounds_.clear();
      return false;
    }
    // The sounds were converted for the device they were decoded on; another one needs them
    // decoded again.
    if (got.freq != rate_ || got.channels != channels_) sounds_.clear();
    rate_ = got.freq;
    channels_ = got.channels;
    voices_.configure(rate_, channels_);
    SDL_PauseAudioDevice(deviceId_, 0);
    device_ = Device::kOpen;
    return true;
  }

  static void ignoreAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                         const char* /*format*/, ...) {}

  // The player's one word on standard error: from now on the game plays without sound.
  static void playWithoutSound(const char* why) {
    const std::string line = std::string(program_invocation_short_name) + ": no sound device (" +
                             why + "); the game plays without sound\n";
    // Straight to the descriptor: the stream's lock may be held by a thread stuck in the sound
    // system.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  }

  void forget(std::map<std::string, Sound>::iterator sound) {
    if (sound->second.wave) voices_.stop(sound->second.wave.get());
    sounds_.erase(sound);
  }

  // The first regular file the name leads to. Anything else (a folder, a pipe, a device) can never
  // be played, so the search goes on past it.
  std::optional<FoundFile> find(const std::string& name) const {
    if (name.starts_with('/')) return regularFile(name);
    for (const std::string& folder : folders_) {
      if (std::optional<FoundFile> found = regularFile(folder + name)) return found;
    }
    return std::nullopt;
  }

  static std::optional<FoundFile> regularFile(std::string path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FoundFile{std::move(path), stampOf(status)};
  }

  // The file's sound in the device's format, or nothing if it is no wave file SDL can read.
  std::unique_ptr<const Wave> decode(const std::string& path, FileStamp& stamp,
                                     std::stop_token stop) const {
    std::optional<std::vector<Uint8>> bytes = readWhole(path, stamp, stop);
    if (!bytes) return nullptr;
    SDL_RWops* source = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    if (source == nullptr) return nullptr;
    SDL_AudioSpec fileFormat{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(source, 1, &fileFormat, &samples, &length) == nullptr) return nullptr;
    const std::unique_ptr<Uint8, FreeWav> loaded(samples);
    bytes.reset();  // a big file is not held twice while it is converted
    SDL_AudioCVT convert{};
    if (SDL_BuildAudioCVT(&convert, fileFormat.format, fileFormat.channels, fileFormat.freq,
                          AUDIO_S16SYS, static_cast<Uint8>(channels_), rate_) < 0) {
      return nullptr;
    }
    const std::size_t room = std::size_t{length} * static_cast<std::size_t>(convert.len_mult);
    auto wave = std::make_unique<Wave>((room + 1) / sizeof(Sint16));
    std::memcpy(wave->data(), loaded.get(), length);
    std::size_t converted = length;
    if (convert.needed != 0) {
      convert.buf = reinterpret_cast<Uint8*>(wave->data());
      convert.len = static_cast<int>(length);
      if (SDL_ConvertAudio(&convert) != 0) return nullptr;
      converted = static_cast<std::size_t>(convert.len_cvt);
    }
    wave->resize(converted / sizeof(Sint16));
    wave->shrink_to_fit();
    return wave;
  }

  std::vector<std::string> folders_;
  Device device_ = Device::kUntried;
  SDL_AudioDeviceID deviceId_ = 0;       // while open
  int rate_ = 0, channels_ = 0;          // of the device the sounds were decoded for
  std::map<std::string, Sound> sounds_;  // by the name asked for
  Voices voices_;
};

}  // namespace

struct SdlWavePlayer::Impl {
  struct Request {
    std::string name;
    Clock::time_point at;
    double level;
  };

  std::mutex mutex;
  std::condition_variable_any wake;
  std::deque<Request> pending;  // guarded by mutex
  bool finished = false;        // guarded by mutex: the worker has closed everything
  std::condition_variable done;

  // The next request; nothing once the player is closing, or when the deadline, if any, comes
  // first.
  std::optional<Request> next(std::stop_token stop, std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex);
    const auto asked = [this] { return !pending.empty(); };
    if (deadline) {
      wake.wait_until(lock, stop, *deadline, asked);
    } else {
      wake.wait(lock, stop, asked);
    }
    // What is still waiting when the player closes is dropped.
    if (stop.stop_requested() || pending.empty()) return std::nullopt;
    Request request = std::move(pending.front());
    pending.pop_front();
    return request;
  }

  void dropStale() {
    const std::lock_guard lock(mutex);
    std::erase_if(pending, [](const Request& r) { return stale(r.at); });
  }

  void run(std::stop_token stop) {
    {
      Library library;
      while (!stop.stop_requested()) {
        const std::optional<Request> request = next(stop, library.idleDeadline());
        if (!request) {
          library.closeIfIdle();
          continue;
        }
        const Clock::time_point start = Clock::now();
        try {
          library.play(request->name, request->at, request->level, stop);
        } catch (const std::exception&) {
          // Out of memory, say: this request goes unheard and the player carries on.
        }
        if (Clock::now() - start > kHeldUp) dropStale();
      }
    }
    // SDL keeps data for each thread that calls it (its error text, say) and frees it by itself
    // only for the threads it started.
    SDL_TLSCleanup();
    {
      const std::lock_guard lock(mutex);
      finished = true;
    }
    done.notify_all();
  }
};

SdlWavePlayer::SdlWavePlayer() : impl_(std::make_shared<Impl>()) {
  // A wave file cut short is broken: it stays silent rather than playing the part that is left.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
  worker_ = std::jthread([impl = impl_](std::stop_token stop) { impl->run(stop); });
}

SdlWavePlayer::~SdlWavePlayer() {
  close();
}

bool SdlWavePlayer::close() {
  if (!worker_.joinable()) return true;
  worker_.request_stop();
  bool finished = false;
  {
    std::unique_lock lock(impl_->mutex);
    finished = impl_->done.wait_for(lock, kCloseWait, [this] { return impl_->finished; });
  }
  if (finished) {
    worker_.join();
  } else {
    worker_.detach();  // it keeps its share of the player's state
  }
  return finished;
}

void SdlWavePlayer::play(std::string_view file) {
  Impl::Request request{std::string(file), Clock::now(), level_};
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->pending.size() >= kMaxPending) return;
    impl_->pending.push_back(std::move(request));
  }
  impl_->wake.notify_one();
}

}  // namespace graviks
