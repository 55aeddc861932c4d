// SPDX-License-Identifier: MIT
#include "platform/sdl/i_hall.h"

#include <SDL.h>
#include <curl/curl.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "platform/desktop/player_folders.h"

namespace graviks::platform {
namespace {

// A connection made within this, an answer that moves at least a byte a second after the last,
// and the whole exchange within kLongestExchange: a hall that hangs costs a try, never the game.
constexpr long kConnectSeconds = 10;
constexpr long kStalledSeconds = 15;
// No answer of the hall's is longer; a longer one is no hall's.
constexpr std::size_t kLongestAnswer = std::size_t{1} << 20;

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Received {
  std::string body;
  std::optional<std::int64_t> retryAfter;
  bool tooLong = false;
};

std::size_t onBody(char* data, std::size_t, std::size_t n, void* context) {
  auto& received = *static_cast<Received*>(context);
  if (received.body.size() + n > kLongestAnswer) {
    received.tooLong = true;
    return 0;
  }
  received.body.append(data, n);
  return n;
}

std::size_t onHeader(char* data, std::size_t, std::size_t n, void* context) {
  auto& received = *static_cast<Received*>(context);
  std::string_view line(data, n);
  constexpr std::string_view kRetry = "retry-after:";
  if (line.size() > kRetry.size() &&
      std::equal(kRetry.begin(), kRetry.end(), line.begin(),
                 [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
    line.remove_prefix(kRetry.size());
    std::int64_t seconds = 0;
    std::size_t digits = 0;
    for (const char c : line) {
      if (c >= '0' && c <= '9' && digits < 9) {
        seconds = seconds * 10 + (c - '0');
        ++digits;
      }
    }
    if (digits > 0) received.retryAfter = seconds;
  }
  return n;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0;
}

// The body gzipped, as the hall takes it: a ten-minute game's 1.7 MB of text goes as about
// 220 kB. Nothing when zlib fails, and the body goes as it is.
std::optional<std::string> gzipped(std::string_view text) {
  z_stream z{};
  // 15 bits of window, and 16 more for gzip's header rather than zlib's.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) return std::nullopt;
  return out;
}

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HallPost::HallPost(std::string hall, const Edition& edition, const std::string& dataFolder,
                   std::ostream& messages, std::string name)
    : hall_(std::move(hall)),
      edition_(edition),
      data_(dataFolder, edition.program, messages),
      outbox_(dataFolder + "/outbox", edition.program, messages),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!wake_) throw std::runtime_error("no event descriptor for the hall's answers");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (!name.empty()) nameToGive_ = std::move(name);
  thread_ = std::thread([this] { run(); });
}

std::unique_ptr<HallPost> openHall(const Edition& edition, const char* asked,
                                   const Settings& settings, std::ostream& messages) {
  const std::string written = asked != nullptr ? asked : settings.hall;
  if (written.empty()) return nullptr;
  const std::optional<std::string> hall = hallAddress(written);
  if (!hall) {
    messages << notAHall(edition.program, written) << '\n';
    return nullptr;
  }
  const std::optional<std::string> folder = playerDataFolder();
  if (!folder) {
    messages << edition.program
             << ": no game is sent to the hall of fame: no home folder to keep them in\n";
    return nullptr;
  }
  return std::make_unique<HallPost>(*hall, edition, *folder, messages, settings.hallName);
}

HallPost::~HallPost() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_ = true;
  work_.notify_one();
  thread_.join();
  curl_global_cleanup();
}

void HallPost::read() {
  std::uint64_t count = 0;
  while (::read(wake_.get(), &count, sizeof count) > 0) {
  }
}

void HallPost::send(std::string recording, std::string name) {
  {
    const std::lock_guard lock(mutex_);
    newGame_ = std::move(recording);
    if (!name.empty()) nameToGive_ = std::move(name);
    nameRefused_.reset();
    standing_ = standingText(OutboxEntry{});
    board_.reset();
  }
  work_.notify_one();
}

std::optional<std::string> HallPost::standing() const {
  const std::lock_guard lock(mutex_);
  return standing_;
}

std::optional<std::string> HallPost::board() const {
  const std::lock_guard lock(mutex_);
  return board_;
}

std::optional<std::string> HallPost::nameRefused() const {
  const std::lock_guard lock(mutex_);
  return nameRefused_;
}

void HallPost::scan() {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(outbox_.folder().c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (validDocumentName(name) && name.starts_with(std::string(edition_.id) + "-")) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (std::optional<OutboxEntry> entry =
            readOutboxEntry(outbox_, name, edition_, OutboxRecording::kWithin)) {
      entries_.emplace(name, std::move(*entry));
    }
  }
}

bool HallPost::ensureKey() {
  if (!key_.empty()) return true;
  // Written with mode 0600, as every file of the store.
  std::optional<std::string> key = keptKey(data_, [](std::array<unsigned char, 32>& bits) {
    return ::getrandom(bits.data(), bits.size(), 0) == static_cast<ssize_t>(bits.size());
  });
  if (!key) return false;
  key_ = std::move(*key);
  return true;
}

HallAnswer HallPost::carry(const HallRequest& request) {
  HallAnswer answer;
  const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    answer.error = "libcurl could not start";
    return answer;
  }
  CURL* const c = curl.get();
  Received received;
  std::unique_ptr<curl_slist, CurlFree> headers;
  std::vector<std::pair<std::string, std::string>> fields = request.headers;
  std::string_view body = request.body;
  std::optional<std::string> packed;
  if (request.method == "POST" && (packed = gzipped(request.body))) {
    body = *packed;
    fields.emplace_back("Content-Encoding", "gzip");
  }
  for (const auto& [name, value] : fields) {
    curl_slist* const more = curl_slist_append(headers.get(), (name + ": " + value).c_str());
    if (more == nullptr) return answer;
    static_cast<void>(headers.release());
    headers.reset(more);
  }
  // No wait for a "100 Continue" the hall does not send.
  if (curl_slist* const more = curl_slist_append(headers.get(), "Expect:")) {
    static_cast<void>(headers.release());
    headers.reset(more);
  }
  const std::string userAgent = std::string(edition_.program) + "/" + std::string(edition_.version);
  // A redirect may lead within the hall's own scheme only: never from https to http.
  const char* const scheme = hall_.starts_with("https:") ? "https" : "http";
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, scheme);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  // The system's certificates, checked with the host's name, as libcurl does unless told not to.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, long{kLongestExchange});
  curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop_);
  if (request.method != "GET") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (request.method != "POST")
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  const CURLcode done = curl_easy_perform(c);
  if (done == CURLE_OK) {
    answer.kind = HallAnswer::Kind::kAnswered;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(received.body);
    answer.retryAfter = received.retryAfter;
    return answer;
  }
  if (received.tooLong) {
    // Answered, with garbage: the answer's own words make no sense either.
    answer.kind = HallAnswer::Kind::kAnswered;
    answer.status = 200;
    return answer;
  }
  answer.kind =
      done == CURLE_OPERATION_TIMEDOUT ? HallAnswer::Kind::kTimeout : HallAnswer::Kind::kNone;
  // libcurl's short words: the longer ones name ports and milliseconds the player need not read.
  answer.error = curl_easy_strerror(done);
  return answer;
}

void HallPost::keep(std::string recording) {
  OutboxEntry entry;
  entry.edition = edition_.id;
  entry.recording = std::move(recording);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  std::string name;
  for (int attempt = 1;; ++attempt) {
    name = outboxName(edition_, millis, attempt);
    if (entries_.find(name) == entries_.end() && outbox_.read(name).kind == Document::Kind::kNone) {
      break;
    }
  }
  // Whole or not at all, as every document of the store: a kill leaves it to the next run.
  if (!outbox_.replace(name, outboxText(entry))) {
    entry.why = "it could not be kept in " + outbox_.folder();
  }
  entries_[name] = std::move(entry);
  current_ = name;
  publish();
}

void HallPost::publish() {
  {
    const std::lock_guard lock(mutex_);
    const auto current = entries_.find(current_);
    if (current != entries_.end()) {
      standing_ = standingText(current->second);
      if (current->second.state == OutboxEntry::State::kListed) {
        board_ = boardAddress(hall_, current->second);
      }
    }
  }
  // A full counter already wakes the loop: nothing is lost when this write is refused.
  const std::uint64_t one = 1;
  if (::write(wake_.get(), &one, sizeof one) < 0) return;
}

void HallPost::run() {
  scan();
  for (;;) {
    std::optional<std::string> game;
    bool stopping = false;
    {
      std::unique_lock lock(mutex_);
      std::int64_t due = INT64_MAX;
      for (const auto& [name, entry] : entries_) {
        if (!entry.answered()) due = std::min(due, entry.nextTry);
      }
      // Waited for on the steady clock: a wait until the far future would overflow its
      // conversion, and a clock set back must not hold a game for longer than its wait.
      const auto handed = [&] { return stopping_ || newGame_.has_value(); };
      if (due == INT64_MAX) {
        work_.wait(lock, handed);
      } else {
        work_.wait_for(
            lock,
            std::chrono::seconds(std::clamp<std::int64_t>(due - unixNow(), 0, kLongestRetryWait)),
            handed);
      }
      game = std::exchange(newGame_, std::nullopt);
      stopping = stopping_;
    }
    // A game handed just before the end is kept all the same, for the next run.
    if (game) keep(std::move(*game));
    if (stopping) return;
    const std::int64_t now = unixNow();
    for (auto& [name, entry] : entries_) {
      if (stop_) return;
      if (entry.answered() || entry.nextTry > now) continue;
      if (!ensureKey()) {
        HallAnswer none;
        none.error = "the player's key could not be kept";
        applyAnswer(entry, none, now);
        continue;
      }
      std::optional<std::string> playerName;
      {
        const std::lock_guard lock(mutex_);
        playerName = nameToGive_;
      }
      if (playerName) {
        const HallAnswer named = carry(nameRequest(hall_, key_, *playerName));
        if (stop_) return;
        const std::optional<std::string> refused = nameRefusal(named);
        const std::lock_guard lock(mutex_);
        // A name the hall has not heard yet (no connection) is given again before the next try.
        if (!refused || named.kind == HallAnswer::Kind::kAnswered) nameToGive_.reset();
        if (refused && named.kind == HallAnswer::Kind::kAnswered) nameRefused_ = refused;
      }
      const HallAnswer answer = carry(requestFor(entry, hall_, key_));
      // Cut short by the program's end: the game stays as it was, for the next run.
      if (stop_) return;
      applyAnswer(entry, answer, unixNow());
      outbox_.replace(name, outboxText(entry));
      publish();
    }
  }
}

}  // namespace graviks::platform

namespace graviks::platform {

void HallOnScreen::update(bool news) {
  if (news) post_->read();
  if (!runner_.onScoresScreen()) {
    choice_.reset();
    note_.clear();
    return;
  }
  if (!choice_) {
    choice_.emplace(runner_.settings().hallName);
    if (runner_.settings().sendEveryGame) {
      choice_->sentAlready();
      send("");
    }
  }
  std::optional<std::string> refused = post_->nameRefused();
  if (refused) {
    // Not the player's: the next H asks for another, in this run or the next.
    choice_->nameRefused();
    runner_.keepHallName({});
  }
  std::vector<std::string> lines =
      choice_->lines(post_->standing(), post_->board().has_value(), refused);
  if (!note_.empty()) lines = {note_};
  runner_.hallLines(std::move(lines));
}

void HallOnScreen::send(std::string name) {
  const script::MemorySink* const recorded = runner_.recordedGame();
  if (recorded == nullptr || recorded->overflowed() != nullptr) {
    note_ = "This game is too long to send to the hall of fame";
    return;
  }
  post_->send(recorded->text(), std::move(name));
}

bool HallOnScreen::event(const SDL_Event& e) {
  if (!choice_ || !runner_.onScoresScreen()) return false;
  if (choice_->naming()) {
    if (e.type == SDL_TEXTINPUT) {
      choice_->type(e.text.text);
      return true;
    }
    if (e.type != SDL_KEYDOWN) return e.type == SDL_KEYUP;
    switch (e.key.keysym.sym) {
      case SDLK_LEFT:
        choice_->edit(TextField::Edit::kLeft);
        break;
      case SDLK_RIGHT:
        choice_->edit(TextField::Edit::kRight);
        break;
      case SDLK_HOME:
        choice_->edit(TextField::Edit::kHome);
        break;
      case SDLK_END:
        choice_->edit(TextField::Edit::kEnd);
        break;
      case SDLK_BACKSPACE:
        choice_->edit(TextField::Edit::kBackspace);
        break;
      case SDLK_DELETE:
        choice_->edit(TextField::Edit::kDelete);
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        if (choice_->enter()) {
          runner_.keepHallName(choice_->name());
          send(choice_->name());
        }
        break;
      case SDLK_ESCAPE:
        choice_->escape();
        break;
      default:
        // Every other key is the field's: a letter comes as text.
        break;
    }
    update(false);
    return true;
  }
  if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return false;
  if (e.key.keysym.sym == SDLK_h) {
    if (choice_->send()) send("");
    // The H that opened the field is no letter of the name.
    SDL_FlushEvent(SDL_TEXTINPUT);
    update(false);
    return true;
  }
  if (e.key.keysym.sym == SDLK_b && post_->board()) {
    openBoard();
    return true;
  }
  return false;
}

void HallOnScreen::openBoard() {
  const std::optional<std::string> board = post_->board();
  if (!board) return;
  // The desktop's own opener, in the background: the shell that starts it ends at once. It gets
  // the signals the game's threads block, unblocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  const char* const args[] = {"/bin/sh", "-c",           "xdg-open \"$1\" >/dev/null 2>&1 &",
                              "sh",      board->c_str(), nullptr};
  pid_t shell = 0;
  // posix_spawn takes its arguments as not const, and leaves them as they are.
  const int failed =
      posix_spawn(&shell, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(args), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    std::cerr << edition_.program << ": cannot open " << *board << ": " << std::strerror(failed)
              << '\n';
    return;
  }
  int status = 0;
  while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace graviks::platform
