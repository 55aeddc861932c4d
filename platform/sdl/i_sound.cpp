// The wave player. play() runs on the event thread and only hands the name to a worker thread;
// the worker owns everything slow or shared with the sound system: the device, the files and the
// decoded sounds. Every failure ends in silence, never in an error the game would see.
#include "platform/sdl/i_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

namespace graviks {
namespace {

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
constexpr int kVoices = 16;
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

struct FreeChunk {
  void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using Chunk = std::unique_ptr<Mix_Chunk, FreeChunk>;

// A file descriptor closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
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
    if (device_ != Device::kOpen) return;
    sounds_.clear();  // freeing a chunk stops its voices
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void play(const std::string& name, Clock::time_point requested, std::stop_token stop) {
    const Clock::time_point opening = Clock::now();
    if (!deviceOpen()) return;
    if (Clock::now() - opening > kHeldUp && stale(requested)) return;
    const std::optional<FoundFile> found = find(name);
    auto known = sounds_.find(name);
    if (!found) {
      if (known != sounds_.end()) sounds_.erase(known);
      return;
    }
    if (known == sounds_.end() || known->second.path != found->path ||
        known->second.stamp != found->stamp) {
      // The old version, if any, is freed here; should it still be sounding, it stops.
      Sound fresh{found->path, found->stamp, nullptr};
      fresh.chunk = decode(fresh.path, fresh.stamp, stop);
      known = sounds_.insert_or_assign(name, std::move(fresh)).first;
    }
    if (known->second.chunk) start(known->second.chunk.get());
  }

 private:
  enum class Device { kUntried, kOpen, kFailed };

  // A file as last seen, with its decoded sound, or none when that version cannot be played: an
  // unchanged bad file is not read again.
  struct Sound {
    std::string path;
    FileStamp stamp;
    Chunk chunk;
  };

  // Opened on the first request only, so that a game that never makes a sound never touches the
  // device. Without a device the player stays silent for good.
  bool deviceOpen() {
    if (device_ == Device::kUntried) {
      device_ = Device::kFailed;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      // CD rate, 16-bit stereo; 512 frames (12 ms) keep a shot's sound close to the click.
      if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
      }
      Mix_AllocateChannels(kVoices);
      device_ = Device::kOpen;
    }
    return device_ == Device::kOpen;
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

  static Chunk decode(const std::string& path, FileStamp& stamp, std::stop_token stop) {
    const std::optional<std::vector<Uint8>> bytes = readWhole(path, stamp, stop);
    if (!bytes) return nullptr;
    SDL_RWops* source = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    if (source == nullptr) return nullptr;
    return Chunk(Mix_LoadWAV_RW(source, 1));
  }

  // With every voice busy the oldest sound gives way: the newest belongs to what the player has
  // just done.
  static void start(Mix_Chunk* chunk) {
    if (Mix_PlayChannel(-1, chunk, 0) >= 0) return;
    const int oldest = Mix_GroupOldest(-1);
    if (oldest < 0) return;
    Mix_HaltChannel(oldest);
    Mix_PlayChannel(oldest, chunk, 0);
  }

  std::vector<std::string> folders_;
  Device device_ = Device::kUntried;
  std::map<std::string, Sound> sounds_;  // by the name asked for
};

}  // namespace

struct WavePlayer::Impl {
  struct Request {
    std::string name;
    Clock::time_point at;
  };

  std::mutex mutex;
  std::condition_variable_any wake;
  std::deque<Request> pending;  // guarded by mutex
  bool finished = false;        // guarded by mutex: the worker has closed everything
  std::condition_variable done;

  // The next request, or nothing once the player is closing.
  std::optional<Request> next(std::stop_token stop) {
    std::unique_lock lock(mutex);
    wake.wait(lock, stop, [this] { return !pending.empty(); });
    if (stop.stop_requested()) return std::nullopt;  // what is still waiting is dropped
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
      while (const std::optional<Request> request = next(stop)) {
        const Clock::time_point start = Clock::now();
        try {
          library.play(request->name, request->at, stop);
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

WavePlayer::WavePlayer() : impl_(std::make_shared<Impl>()) {
  // A wave file cut short is broken: it stays silent rather than playing the part that is left.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
  worker_ = std::jthread([impl = impl_](std::stop_token stop) { impl->run(stop); });
}

WavePlayer::~WavePlayer() {
  close();
}

bool WavePlayer::close() {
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

void WavePlayer::play(std::string_view file) {
  Impl::Request request{std::string(file), Clock::now()};
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->pending.size() >= kMaxPending) return;
    impl_->pending.push_back(std::move(request));
  }
  impl_->wake.notify_one();
}

}  // namespace graviks
