// SPDX-License-Identifier: MIT
#include "platform/web/i_hall.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "script/record.h"

namespace graviks::platform {
namespace {

// clang-format off
// Each answering with a string of the wasm heap (allocateUTF8: the caller frees it).
// The hall that serves the page, as the page's own address resolves the one it was told
// (docs/hall.md); empty when no hall serves it.
EM_JS(char*, gk_hall_served, (), {
  const told = document.querySelector('meta[name="graviks-hall"]');
  const address = told && told.content ? new URL(told.content, location.href).href : "";
  return allocateUTF8(address);
});
// 'A' and the address's ?hall=, or nothing when it has none.
EM_JS(char*, gk_hall_asked, (), {
  const asked = new URLSearchParams(location.search).get('hall');
  return allocateUTF8(asked === null ? "" : "A" + asked);
});
// The request goes beside the game; its answer comes to graviks_hall_answer. A recording's body
// is read from the outbox in the site's IndexedDB, as it was kept there, gzipped.
EM_JS(void, gk_hall_fetch, (const char* method, const char* url, const char* headers,
                            const char* body, const char* recording, int seconds), {
  Module.graviksHall.fetch(UTF8ToString(method), UTF8ToString(url), UTF8ToString(headers),
                           UTF8ToString(body), UTF8ToString(recording), seconds);
});
EM_JS(void, gk_hall_show, (bool send, bool naming, const char* status, const char* board,
                           const char* error), {
  Module.graviksHall.show(send, naming, UTF8ToString(status), UTF8ToString(board),
                          UTF8ToString(error));
});
// The game's recording into the outbox, beside the best scores' recordings; the bytes are copied
// before the call returns.
EM_JS(void, gk_hall_keep, (const char* program, const char* name, const char* text, int size), {
  Module.graviksShelf.put(UTF8ToString(program), UTF8ToString(name),
                          HEAPU8.slice(text, text + size));
});
// The outbox's recordings dropped but those named, one a line.
EM_JS(void, gk_hall_keep_only, (const char* program, const char* prefix, const char* keep), {
  const names = UTF8ToString(keep);
  Module.graviksShelf.keepOnly(UTF8ToString(program), UTF8ToString(prefix),
                               names ? names.split('\n') : []);
});
EM_JS(bool, gk_hall_typing, (), {
  return document.activeElement !== null && document.activeElement.id === 'hall-name';
});
EM_JS(void, gk_hall_note, (const char* line), {
  console.error(UTF8ToString(line));
  Module.graviksNote(UTF8ToString(line));
});
// clang-format on

using Text = std::unique_ptr<char, decltype(&std::free)>;

PageHall* active = nullptr;

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The outbox's documents of the edition in the store, and their recordings in the shelf's
// database: "outbox-sound-T".
std::string outboxPrefix(const Edition& edition) {
  return "outbox-" + std::string(edition.id) + "-";
}

void onDue(void* self) {
  static_cast<PageHall*>(self)->due();
}

}  // namespace

std::unique_ptr<PageHall> PageHall::open(const Edition& edition, GameRunner& runner,
                                         PageStore& store) {
  const auto refuse = [&](const std::string& written) {
    gk_hall_note(notAHall(edition.program, written).c_str());
  };
  const Text served(gk_hall_served(), &std::free);
  std::string written = served.get();
  if (written.empty()) {
    const Text asked(gk_hall_asked(), &std::free);
    if (*asked != '\0') {
      // Kept only when it is a hall's address (or none): a mistyped one is said, and the hall
      // kept before stays.
      const std::string given = asked.get() + 1;
      if (!given.empty() && !hallAddress(given)) {
        refuse(given);
        return nullptr;
      }
      runner.keepHall(given);
    }
    written = runner.settings().hall;
  }
  if (written.empty()) return nullptr;
  const std::optional<std::string> address = hallAddress(written);
  if (!address) {
    refuse(written);
    return nullptr;
  }
  auto opened = std::make_unique<PageHall>(*address, edition, runner, store);
  active = opened.get();
  active->scan();
  active->pump();
  return opened;
}

PageHall::PageHall(std::string hall, const Edition& edition, GameRunner& runner, PageStore& store)
    : hall_(std::move(hall)), edition_(edition), runner_(runner), store_(store) {
  if (!runner_.settings().hallName.empty()) nameToGive_ = runner_.settings().hallName;
}

void PageHall::scan() {
  for (const std::string& name : store_.names(outboxPrefix(edition_))) {
    // Not a name the game gives: no entry of its outbox.
    if (!validDocumentName(name)) continue;
    if (std::optional<OutboxEntry> entry =
            readOutboxEntry(store_, name, edition_, OutboxRecording::kApart)) {
      entries_.emplace(name, std::move(*entry));
    }
  }
}

bool PageHall::ensureKey() {
  if (!key_.empty()) return true;
  // The browser's own random source (crypto.getRandomValues).
  std::optional<std::string> key = keptKey(store_, [](std::array<unsigned char, 32>& bits) {
    return getentropy(bits.data(), bits.size()) == 0;
  });
  if (!key) return false;
  key_ = std::move(*key);
  return true;
}

void PageHall::screen(bool shown) {
  choice_.reset();
  note_.clear();
  current_.clear();
  nameRefused_.reset();
  if (shown) {
    choice_.emplace(runner_.settings().hallName);
    if (runner_.settings().sendEveryGame) {
      choice_->sentAlready();
      send("");
    }
  }
  showOnPage();
}

void PageHall::asked() {
  if (!choice_) return;
  if (choice_->send()) send("");
  showOnPage();
}

void PageHall::named(std::string_view name) {
  if (!choice_ || !choice_->naming()) return;
  if (choice_->enter(name)) {
    runner_.keepHallName(choice_->name());
    send(choice_->name());
  }
  showOnPage();
}

void PageHall::notNow() {
  if (!choice_) return;
  choice_->escape();
  showOnPage();
}

bool PageHall::typing() {
  return gk_hall_typing();
}

void PageHall::send(std::string name) {
  const script::MemorySink* const recorded = runner_.recordedGame();
  if (recorded == nullptr || recorded->overflowed() != nullptr) {
    note_ = "This game is too long to send to the hall of fame";
    return;
  }
  if (!name.empty()) nameToGive_ = std::move(name);
  nameRefused_.reset();
  OutboxEntry entry;
  entry.edition = edition_.id;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  std::string document;
  for (int attempt = 1;; ++attempt) {
    document = "outbox-" + outboxName(edition_, millis, attempt);
    if (entries_.find(document) == entries_.end() &&
        store_.read(document).kind == Document::Kind::kNone) {
      break;
    }
  }
  // The recording goes into the site's database first, and the request that sends it after it,
  // in the database's own order; the entry is in the store at once. A page closed in between
  // leaves an entry without its recording, which the next visit keeps aside and says so.
  const std::string& text = recorded->text();
  gk_hall_keep(std::string(edition_.program).c_str(), document.c_str(), text.data(),
               static_cast<int>(text.size()));
  if (!store_.replace(document, outboxText(entry, OutboxRecording::kApart))) {
    entry.why = "it could not be kept in the browser's storage";
  }
  entries_[document] = std::move(entry);
  current_ = document;
  pump();
}

void PageHall::pump() {
  if (inFlight_) return;
  if (timer_ != 0) {
    emscripten_clear_timeout(timer_);
    timer_ = 0;
  }
  const std::int64_t now = unixNow();
  std::int64_t due = INT64_MAX;
  for (auto& [name, entry] : entries_) {
    if (entry.answered()) continue;
    if (entry.nextTry > now) {
      due = std::min(due, entry.nextTry);
      continue;
    }
    if (!ensureKey()) {
      HallAnswer none;
      none.error = "the player's key could not be kept";
      applyAnswer(entry, none, now);
      keep(name);
      due = std::min(due, entry.nextTry);
      continue;
    }
    inFlight_ = name;
    naming_ = nameToGive_.has_value();
    if (naming_) {
      // The name first: the game is sent when the hall has answered it.
      carry(nameRequest(hall_, key_, *nameToGive_), {});
    } else {
      carry(requestFor(entry, hall_, key_), name);
    }
    return;
  }
  if (due != INT64_MAX) {
    const std::int64_t wait = std::clamp<std::int64_t>(due - now, 0, kLongestRetryWait);
    timer_ = emscripten_set_timeout(onDue, static_cast<double>(wait) * 1000, this);
  }
}

void PageHall::due() {
  timer_ = 0;
  pump();
}

void PageHall::carry(const HallRequest& request, const std::string& entry) {
  std::string headers;
  for (const auto& [name, value] : request.headers) headers += name + ": " + value + "\n";
  // Only a game's request carries its recording, from the outbox.
  const std::string recording = request.method == "POST" ? entry : std::string();
  gk_hall_fetch(request.method.c_str(), request.url.c_str(), headers.c_str(), request.body.c_str(),
                recording.c_str(), kLongestExchange);
}

void PageHall::answered(int kind, long status, std::string body, std::int64_t retryAfter,
                        std::string error) {
  if (!inFlight_) return;
  const std::string name = *std::exchange(inFlight_, std::nullopt);
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    pump();
    return;
  }
  OutboxEntry& entry = found->second;
  if (kind < 0) {
    // The recording is gone from the browser's storage (cleared by the player, say).
    entries_.erase(found);
    store_.setAside(name, "its recording is no longer in the browser's storage");
    showOnPage();
    pump();
    return;
  }
  HallAnswer answer;
  answer.kind = kind == 2   ? HallAnswer::Kind::kAnswered
                : kind == 1 ? HallAnswer::Kind::kTimeout
                            : HallAnswer::Kind::kNone;
  answer.status = status;
  answer.body = std::move(body);
  if (retryAfter >= 0) answer.retryAfter = retryAfter;
  answer.error = std::move(error);
  if (std::exchange(naming_, false)) {
    const std::optional<std::string> refused = nameRefusal(answer);
    // A name the hall has not heard yet (no connection) is given again before the next try.
    if (!refused || answer.kind == HallAnswer::Kind::kAnswered) nameToGive_.reset();
    if (refused && answer.kind == HallAnswer::Kind::kAnswered) {
      // Not the player's: the next send asks for another, in this visit or the next.
      nameRefused_ = refused;
      if (choice_) choice_->nameRefused();
      runner_.keepHallName({});
    }
    inFlight_ = name;
    carry(requestFor(entry, hall_, key_), name);
    return;
  }
  applyAnswer(entry, answer, unixNow());
  keep(name);
  showOnPage();
  pump();
}

void PageHall::keep(const std::string& name) {
  const OutboxEntry& entry = entries_.at(name);
  store_.replace(name, outboxText(entry, OutboxRecording::kApart));
  if (!entry.answered()) return;
  // Answered: its recording is no longer the outbox's to keep.
  std::string waiting;
  for (const auto& [other, e] : entries_) {
    if (!e.answered()) waiting += (waiting.empty() ? "" : "\n") + other;
  }
  gk_hall_keep_only(std::string(edition_.program).c_str(), outboxPrefix(edition_).c_str(),
                    waiting.c_str());
}

void PageHall::showOnPage() {
  if (!choice_) {
    gk_hall_show(false, false, "", "", "");
    return;
  }
  std::string status, board;
  const auto current = entries_.find(current_);
  if (!note_.empty()) {
    status = note_;
  } else if (choice_->sent() && current != entries_.end()) {
    status = "Hall of fame: " + standingText(current->second);
    if (current->second.state == OutboxEntry::State::kListed) {
      board = boardAddress(hall_, current->second);
    }
  }
  if (nameRefused_) {
    status += (status.empty() ? "" : ". ") + std::string("The hall did not take the name (") +
              *nameRefused_ + "): send it again to choose another";
  }
  const bool send = note_.empty() && !choice_->naming() && (!choice_->sent() || nameRefused_);
  gk_hall_show(send, choice_->naming(), status.c_str(), board.c_str(),
               choice_->fieldError().c_str());
}

}  // namespace graviks::platform

// The answer to the request in flight: `kind` 0 no connection, 1 no answer in time, 2 answered
// with `status`, -1 the game's recording no longer kept; `retryAfter` -1 when the hall said none.
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_hall_answer(int kind, int status, const char* body,
                                                         double retryAfter, const char* error) {
  if (graviks::platform::active == nullptr) return;
  graviks::platform::active->answered(kind, status, body, static_cast<std::int64_t>(retryAfter),
                                      error);
}

// The page's hall buttons: 0 send this game, 1 not now (the name's form closed).
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_hall_button(int button) {
  if (graviks::platform::active == nullptr) return;
  if (button == 0) graviks::platform::active->asked();
  if (button == 1) graviks::platform::active->notNow();
}

// The name's form sent.
extern "C" EMSCRIPTEN_KEEPALIVE void graviks_hall_name(const char* name) {
  if (graviks::platform::active != nullptr) graviks::platform::active->named(name);
}
