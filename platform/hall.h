// SPDX-License-Identifier: MIT
// Sending a finished game to a hall of fame (docs/hall.md), as every platform does it: the hall's
// address, the player's key, the outbox of games waiting for the hall's answer, the requests
// that send them and what each answer makes of a game. The platform carries the requests (the
// desktop through libcurl, the page through fetch) and keeps the outbox in its store; nothing
// here waits on the network.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editions/edition.h"
#include "platform/store.h"

namespace graviks::platform {

// The hall's address as the settings or the command line give it, made plain: "http://" or
// "https://", a host and perhaps a port and a path, no query, no fragment, no user, no trailing
// slash. Nothing for anything else, which the platform tells the player and then ignores.
std::optional<std::string> hallAddress(std::string_view written);
// What the program says of an address hallAddress() does not take.
std::string notAHall(std::string_view program, std::string_view written);

// The player's key for the hall: 256 random bits, as base64 (44 characters).
std::string keyText(const std::array<unsigned char, 32>& randomBits);
// Whether a kept key is one keyText wrote: anything else is damage.
bool validKey(std::string_view key);
// The store's document that holds the key.
inline constexpr std::string_view kHallKeyDocument = "hall-key";
// The player's key as the store keeps it, made (from `random`'s bits) and kept the first time; a
// damaged one is kept aside and a new one made. None when the store cannot read or write it, or
// `random` gives no bits.
std::optional<std::string> keptKey(
    Store& store, const std::function<bool(std::array<unsigned char, 32>&)>& random);

// A name the hall takes: 1 to 24 characters, printable, no control characters, not starting or
// ending with a space. The hall judges the rest (taken names, the finer rules of Unicode).
inline constexpr std::size_t kLongestHallName = 24;
bool validHallName(std::string_view name);

// A game in the outbox: waiting to be sent, sent and queued by the hall, or answered.
struct OutboxEntry {
  enum class State { kWaiting, kQueued, kListed, kRefused };
  State state = State::kWaiting;
  std::string edition;       // the edition's id
  int tries = 0;             // the tries since the state last changed
  std::int64_t nextTry = 0;  // Unix time of the next request, for a waiting or queued game
  std::string id;            // the hall's, once it has the game
  std::string why;           // why the last try failed (waiting), or the refusal's reason
  std::int64_t score = 0, level = 0, pieces = 0, rank = 0, of = 0;  // listed
  std::string board;                                                // listed: "window" or "large"
  std::string recording;  // until answered: the recording, every piece of a continued game

  bool answered() const { return state == State::kListed || state == State::kRefused; }
  bool operator==(const OutboxEntry&) const = default;
};

// An entry's document, and back; parseOutboxEntry throws std::invalid_argument, saying what is
// wrong, for a text the game did not write. The recording is in the document (the desktop's), or
// kept apart by the platform (the page's, where the document's store is too small for it), and
// then the entry read back holds none.
enum class OutboxRecording { kWithin, kApart };
std::string outboxText(const OutboxEntry& entry,
                       OutboxRecording recording = OutboxRecording::kWithin);
OutboxEntry parseOutboxEntry(std::string_view text,
                             OutboxRecording recording = OutboxRecording::kWithin);
// The outbox entry of the edition's kept in `store` under `name`: none when there is none or it
// cannot be read now; one that is damaged, or of the other edition, is set aside with why.
std::optional<OutboxEntry> readOutboxEntry(Store& store, const std::string& name,
                                           const Edition& edition, OutboxRecording recording);
// The document of a game of the edition put in the outbox at `millis` (since 1970): "sound-T";
// `attempt` 1, 2, ... while an earlier one has that name.
std::string outboxName(const Edition& edition, std::int64_t millis, int attempt);

// A request to the hall, and its answer as the platform got it.
struct HallRequest {
  std::string method;  // "GET", "POST", "PUT"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};
struct HallAnswer {
  // kNone: no connection, or it broke; kTimeout: no whole answer in time; kAnswered: a status.
  enum class Kind { kNone, kTimeout, kAnswered };
  Kind kind = Kind::kNone;
  long status = 0;
  std::string body;
  std::optional<std::int64_t> retryAfter;  // seconds, from the header
  std::string error;                       // the transport's words when not answered
};

// The request an entry that is due needs now: its recording sent, or the hall asked where it
// stands.
HallRequest requestFor(const OutboxEntry& entry, std::string_view hall, std::string_view key);
// The player's name given to the hall for the key.
HallRequest nameRequest(std::string_view hall, std::string_view key, std::string_view name);
// What the answer makes of the entry at Unix time `now`: listed or refused for good; queued, to
// be asked again; or waiting still (no connection, a timeout, the hall busy), tried again after a
// wait that grows with each try.
void applyAnswer(OutboxEntry& entry, const HallAnswer& answer, std::int64_t now);
// What the hall said of a name: nothing when it took it, else why not, for the player.
std::optional<std::string> nameRefusal(const HallAnswer& answer);

// The seconds a whole request and its answer may take: a hall that hangs costs a try.
inline constexpr int kLongestExchange = 120;

// The wait before the next request after `tries` tries: a second, doubled at each try up to
// kLongestRetryWait seconds, ten minutes.
inline constexpr std::int64_t kLongestRetryWait = 600;
std::int64_t retryWait(int tries);

// Where the game stands, for the player: "12th of 3 402 in the sound edition", "Refused by the
// hall: ...", "Sent: the hall is replaying it", "Not sent yet (no connection: ...): tried again
// later".
std::string standingText(const OutboxEntry& entry);
// 1st, 2nd, 3rd, 4th, 11th, 12th, 21st, ...; a number in groups of three: 3 402.
std::string ordinal(std::int64_t n);
std::string grouped(std::int64_t n);
// The page of the board the listed game is on.
std::string boardAddress(std::string_view hall, const OutboxEntry& entry);

}  // namespace graviks::platform
