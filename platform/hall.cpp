// SPDX-License-Identifier: MIT
#include "platform/hall.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "script/record.h"

namespace graviks::platform {
namespace {

using nlohmann::json;

// The outbox text's first line; parseOutboxEntry refuses any entry whose first line differs, and
// the two recording lines mark whether the recording follows inline or is kept apart.
constexpr std::string_view kOutboxHeader = "graviks-outbox 1";
constexpr std::string_view kRecordingLine = "recording", kRecordingApartLine = "recording apart";

// These names are both written by outboxText and matched back by parseOutboxEntry, so renaming one
// makes every stored entry in that state unreadable and set aside.
constexpr std::string_view stateName(OutboxEntry::State state) {
  switch (state) {
    case OutboxEntry::State::kWaiting:
      return "waiting";
    case OutboxEntry::State::kQueued:
      return "queued";
    case OutboxEntry::State::kListed:
      return "listed";
    case OutboxEntry::State::kRefused:
      return "refused";
  }
  return "";
}

// Only plain non-negative decimals pass, with no leading zero: "007" fails while "0" and "7" pass,
// and a value past the int64 range fails through from_chars' error.
bool wholeNumber(std::string_view text, std::int64_t& value) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Ids are 1 to 64 lower-case hexadecimal digits; upper case is refused.
bool hexId(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// Bytes below 0x20 and DEL count as control characters; UTF-8 bytes of 0x80 and above pass because
// each char is compared as unsigned.
bool hasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The text of a JSON answer's "error", or its first line when it has none.
std::string errorOf(const HallAnswer& answer) {
  // A body that is not JSON, or has no usable "error", falls through to the status line; a usable
  // error is non-empty, free of control characters and cut to 200 bytes.
  try {
    const json j = json::parse(answer.body);
    if (j.is_object() && j.contains("error") && j["error"].is_string()) {
      std::string said = j["error"].get<std::string>();
      if (!hasControl(said) && !said.empty()) return said.substr(0, 200);
    }
  } catch (const json::exception&) {
  }
  return "the hall answered " + std::to_string(answer.status);
}

// Waiting: the next try later, at least as late as the hall asked.
void tryLater(OutboxEntry& entry, std::string why, std::int64_t now,
              std::optional<std::int64_t> asked = std::nullopt) {
  entry.why = std::move(why);
  // The wait is the longer of retryWait for the new count and the hall's asked wait capped at
  // kLongestRetryWait: on the third try retryWait gives 8, so an asked 30 waits 30 while an asked
  // 2 waits 8.
  ++entry.tries;
  entry.nextTry =
      now + std::max(retryWait(entry.tries), std::min(asked.value_or(0), kLongestRetryWait));
}

// A refused game is never sent again, so its recording is dropped and its retry count and time are
// zeroed.
void refuse(OutboxEntry& entry, std::string why) {
  entry.state = OutboxEntry::State::kRefused;
  entry.why = std::move(why);
  entry.recording.clear();
  entry.tries = 0;
  entry.nextTry = 0;
}

std::int64_t number(const json& j, const char* key) {
  // A missing, non-integer or negative field throws, which applyAnswer turns into a later retry.
  if (!j.contains(key) || !j[key].is_number_integer() || j[key].get<std::int64_t>() < 0) {
    throw std::invalid_argument(std::string("no ") + key);
  }
  return j[key].get<std::int64_t>();
}

// A game's answer (202, or 200 for a game the hall has): what it says of the game.
void applyGameAnswer(OutboxEntry& entry, const json& j, std::int64_t now) {
  // at() and get() throw on a missing key or a wrong type; applyAnswer catches these with the
  // other errors of this function.
  const std::string status = j.at("status").get<std::string>();
  const std::string id = j.at("id").get<std::string>();
  if (!hexId(id)) throw std::invalid_argument("a bad id");
  // A game being polled must come back under the id it was polled by.
  if (entry.state == OutboxEntry::State::kQueued && id != entry.id) {
    throw std::invalid_argument("another game's id");
  }
  entry.id = id;
  if (status == "queued") {
    // Only the first "queued" answer resets the count, so repeated polls of the same queued game
    // keep backing off.
    if (entry.state != OutboxEntry::State::kQueued) {
      entry.state = OutboxEntry::State::kQueued;
      entry.tries = 0;
    }
    tryLater(entry, "", now);
    return;
  }
  if (status == "refused") {
    std::string reason = j.value("reason", std::string("no reason given"));
    if (hasControl(reason)) reason = "no reason given";
    refuse(entry, reason.substr(0, 200));
    return;
  }
  if (status != "listed") throw std::invalid_argument("an unknown status");
  // The standing is filled in a copy, so a listed answer missing any field leaves the entry's
  // state, numbers and recording unchanged.
  OutboxEntry listed = entry;
  listed.score = number(j, "score");
  listed.level = number(j, "level");
  listed.pieces = number(j, "pieces");
  listed.rank = number(j, "rank");
  listed.of = number(j, "of");
  listed.board = j.at("board").get<std::string>();
  if (listed.board != "window" && listed.board != "large") {
    throw std::invalid_argument("an unknown board");
  }
  listed.state = OutboxEntry::State::kListed;
  listed.why.clear();
  listed.recording.clear();
  listed.tries = 0;
  listed.nextTry = 0;
  entry = std::move(listed);
}

}  // namespace

std::optional<std::string> hallAddress(std::string_view written) {
  std::string_view rest;
  std::string scheme;
  for (const std::string_view s : {"https://", "http://"}) {
    if (written.starts_with(s)) {
      scheme = s;
      rest = written.substr(s.size());
    }
  }
  if (scheme.empty() || rest.empty() || hasControl(rest)) return std::nullopt;
  if (rest.find_first_of(" ?#@\\") != std::string_view::npos) return std::nullopt;
  while (rest.ends_with('/')) rest.remove_suffix(1);
  const std::string_view host = rest.substr(0, rest.find('/'));
  // A host part that is empty or begins with ':' (a port with no host) is refused.
  if (host.empty() || host.starts_with(':')) return std::nullopt;
  return scheme + std::string(rest);
}

std::string notAHall(std::string_view program, std::string_view written) {
  return std::string(program) + ": the hall of fame's address " + std::string(written) +
         " is not an http:// or https:// address of a host: no game is sent";
}

// Standard base64 of the 32 bytes: ten full groups of three give 40 digits, and the last two bytes
// give three digits and one '=', 44 characters in all, the form validKey accepts.
std::string keyText(const std::array<unsigned char, 32>& bits) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bits.size(); i += 3) {
    const std::size_t left = bits.size() - i;
    const unsigned v = (unsigned{bits[i]} << 16) | (left > 1 ? unsigned{bits[i + 1]} << 8 : 0) |
                       (left > 2 ? unsigned{bits[i + 2]} : 0);
    text += kDigits[(v >> 18) & 63];
    text += kDigits[(v >> 12) & 63];
    text += left > 1 ? kDigits[(v >> 6) & 63] : '=';
    text += left > 2 ? kDigits[v & 63] : '=';
  }
  return text;
}

// Only the first 43 characters are checked against the base64 alphabet; the 44th must be the
// single '='.
bool validKey(std::string_view key) {
  return key.size() == 44 && key.ends_with('=') &&
         std::all_of(key.begin(), key.end() - 1, [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/';
         });
}

std::optional<std::string> keptKey(
    Store& store, const std::function<bool(std::array<unsigned char, 32>&)>& random) {
  const Document kept = store.read(kHallKeyDocument);
  // A failed read gives no key rather than a new one, so a key that could not be read is never
  // overwritten.
  if (kept.kind == Document::Kind::kFailed) return std::nullopt;
  if (kept.kind == Document::Kind::kText && validKey(kept.text)) return kept.text;
  if (kept.kind != Document::Kind::kNone) {
    // Anything stored that is not a valid key is set aside, with "not a key" for text and the
    // document's own text as the reason otherwise, before a new key is made.
    store.setAside(kHallKeyDocument, kept.kind == Document::Kind::kText ? "not a key" : kept.text);
  }
  std::array<unsigned char, 32> bits{};
  // A failing random source or a failed write gives no key, so no game is signed with a key that
  // was not kept.
  if (!random(bits)) return std::nullopt;
  std::string key = keyText(bits);
  if (!store.replace(kHallKeyDocument, key)) return std::nullopt;
  return key;
}

bool validHallName(std::string_view name) {
  std::size_t characters = 0;
  for (const char c : name) {
    // Characters are counted by skipping UTF-8 continuation bytes (10xxxxxx): a name with one
    // two-byte letter among three ASCII ones is 5 bytes but 4 characters.
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++characters;
  }
  return characters >= 1 && characters <= kLongestHallName && !hasControl(name) &&
         !name.starts_with(' ') && !name.ends_with(' ');
}

// The line order here (header, edition, state, tries, next, optional id, optional why, then the
// standing or the recording) is the order parseOutboxEntry demands.
std::string outboxText(const OutboxEntry& entry, OutboxRecording recording) {
  std::string text = std::string(kOutboxHeader) + "\nedition " + entry.edition + "\nstate " +
                     std::string(stateName(entry.state)) + "\ntries " +
                     std::to_string(entry.tries) + "\nnext " + std::to_string(entry.nextTry) + "\n";
  if (!entry.id.empty()) text += "id " + entry.id + "\n";
  if (!entry.why.empty()) text += "why " + entry.why + "\n";
  if (entry.state == OutboxEntry::State::kListed) {
    text += "listed " + std::to_string(entry.score) + " " + std::to_string(entry.level) + " " +
            std::to_string(entry.pieces) + " " + std::to_string(entry.rank) + " " +
            std::to_string(entry.of) + " " + entry.board + "\n";
  }
  // Only an unanswered game carries its recording, inline after its line or, with kApart, just the
  // marker line.
  if (!entry.answered()) {
    text += recording == OutboxRecording::kApart
                ? std::string(kRecordingApartLine) + "\n"
                : std::string(kRecordingLine) + "\n" + entry.recording;
  }
  return text;
}

// Each error names the line it was found on, counted from 1 by next().
OutboxEntry parseOutboxEntry(std::string_view text, OutboxRecording recording) {
  OutboxEntry entry;
  int lineNumber = 0;
  const auto bad = [&](std::string_view what) {
    return std::invalid_argument("line " + std::to_string(lineNumber) + ": " + std::string(what));
  };
  // Every line, the last included, must end in '\n'; text that stops mid-line is "cut short".
  const auto next = [&]() -> std::string_view {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) throw bad("cut short");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
  };
  const auto value = [&](std::string_view line, std::string_view key) {
    // The key must be followed by a space; the value after it may be empty.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') {
      throw bad("not its \"" + std::string(key) + "\" line");
    }
    return line.substr(key.size() + 1);
  };
  if (next() != kOutboxHeader) throw bad("not a game of the outbox of this version");
  entry.edition = value(next(), "edition");
  if (entry.edition != "sound" && entry.edition != "silent") throw bad("no such edition");
  const std::string_view state = value(next(), "state");
  bool known = false;
  for (const auto s : {OutboxEntry::State::kWaiting, OutboxEntry::State::kQueued,
                       OutboxEntry::State::kListed, OutboxEntry::State::kRefused}) {
    if (state == stateName(s)) {
      entry.state = s;
      known = true;
    }
  }
  if (!known) throw bad("no such state");
  std::int64_t n = 0;
  // Tries are bounded to a million before narrowing to int.
  if (!wholeNumber(value(next(), "tries"), n) || n > 1000000) throw bad("a bad count of tries");
  entry.tries = static_cast<int>(n);
  if (!wholeNumber(value(next(), "next"), entry.nextTry)) throw bad("a bad time");
  std::string_view line = next();
  if (line.starts_with("id ")) {
    entry.id = value(line, "id");
    if (!hexId(entry.id)) throw bad("a bad id");
    line = next();
  }
  if (entry.state == OutboxEntry::State::kQueued && entry.id.empty()) throw bad("queued, no id");
  if (line.starts_with("why ")) {
    entry.why = value(line, "why");
    if (hasControl(entry.why)) throw bad("a control character");
    // A refusal ends with its reason; a waiting game's goes on to its recording.
    if (entry.state == OutboxEntry::State::kRefused) {
      if (!text.empty()) throw bad("more after the reason");
      return entry;
    }
    line = next();
  }
  if (entry.state == OutboxEntry::State::kListed) {
    const std::string_view listed = value(line, "listed");
    std::vector<std::string_view> words;
    // Splitting on single spaces yields an empty word for a doubled or trailing space, so the
    // count of six then fails: "1 2 3 4 5 window" gives exactly six words.
    for (std::size_t at = 0; at <= listed.size();) {
      const std::size_t end = std::min(listed.find(' ', at), listed.size());
      words.push_back(listed.substr(at, end - at));
      at = end + 1;
    }
    if (words.size() != 6 || !wholeNumber(words[0], entry.score) ||
        !wholeNumber(words[1], entry.level) || !wholeNumber(words[2], entry.pieces) ||
        !wholeNumber(words[3], entry.rank) || !wholeNumber(words[4], entry.of) ||
        (words[5] != "window" && words[5] != "large")) {
      throw bad("not a listed game's standing");
    }
    entry.board = words[5];
    if (!text.empty()) throw bad("more after the standing");
    return entry;
  }
  if (entry.state == OutboxEntry::State::kRefused) throw bad("refused, with no reason");
  // With the recording kept apart the marker line must be the last line.
  if (recording == OutboxRecording::kApart) {
    if (line != kRecordingApartLine) throw bad("not the \"recording apart\" line");
    if (!text.empty()) throw bad("more after the recording's line");
    return entry;
  }
  if (line != kRecordingLine) throw bad("not the \"recording\" line");
  // The recording is the hall's to judge; a cut one is damage all the same.
  if (!script::isRecordingHeader(text.substr(0, text.find('\n'))) || !text.ends_with('\n') ||
      text.find(std::string("\n") + std::string(script::kFinalLineStart)) ==
          std::string_view::npos) {
    throw bad("no whole recording");
  }
  entry.recording = text;
  return entry;
}

std::optional<OutboxEntry> readOutboxEntry(Store& store, const std::string& name,
                                           const Edition& edition, OutboxRecording recording) {
  const Document document = store.read(name);
  // A missing or unreadable document gives nothing and is left in place.
  if (document.kind == Document::Kind::kFailed || document.kind == Document::Kind::kNone) {
    return std::nullopt;
  }
  std::string why = document.text;
  // A bad entry or one of the other edition is set aside with the reason; for a document that is
  // not text, its own text serves as the reason.
  if (document.kind == Document::Kind::kText) {
    try {
      OutboxEntry entry = parseOutboxEntry(document.text, recording);
      if (entry.edition == edition.id) return entry;
      why = "a game of the other edition";
    } catch (const std::invalid_argument& e) {
      why = e.what();
    }
  }
  store.setAside(name, why);
  return std::nullopt;
}

std::string outboxName(const Edition& edition, std::int64_t millis, int attempt) {
  std::string name = std::string(edition.id) + "-" + std::to_string(millis);
  // The attempt number is added from the second attempt on: millis 5000 on attempt 2 gives the
  // edition id, "-5000-2".
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name;
}

HallRequest requestFor(const OutboxEntry& entry, std::string_view hall, std::string_view key) {
  // A queued game is only polled by id, without the key; any other state posts the recording
  // signed with the key.
  if (entry.state == OutboxEntry::State::kQueued) {
    return {"GET", std::string(hall) + "/v1/games/" + entry.id, {}, {}};
  }
  return {
      "POST",
      std::string(hall) + "/v1/games",
      {{"Authorization", "Key " + std::string(key)}, {"Content-Type", "text/plain; charset=utf-8"}},
      entry.recording};
}

HallRequest nameRequest(std::string_view hall, std::string_view key, std::string_view name) {
  // The name is written through the JSON library so quotes and backslashes in it are escaped.
  return {"PUT",
          std::string(hall) + "/v1/players/me",
          {{"Authorization", "Key " + std::string(key)}, {"Content-Type", "application/json"}},
          json{{"name", name}}.dump()};
}

std::int64_t retryWait(int tries) {
  // The wait doubles with each try (1, 2, 4, 8...) up to kLongestRetryWait; from ten tries on the
  // longest wait is taken directly, without shifting further.
  return tries >= 10 ? kLongestRetryWait : std::min(kLongestRetryWait, std::int64_t{1} << tries);
}

void applyAnswer(OutboxEntry& entry, const HallAnswer& answer, std::int64_t now) {
  switch (answer.kind) {
    case HallAnswer::Kind::kNone:
      tryLater(entry, "no connection: " + answer.error, now);
      return;
    case HallAnswer::Kind::kTimeout:
      tryLater(entry, "the hall did not answer in time", now);
      return;
    case HallAnswer::Kind::kAnswered:
      break;
  }
  const long status = answer.status;
  // The hall busy, over its hourly count, or failing in itself: the same game again later.
  if (status == 503 || status == 429 || status >= 500) {
    tryLater(entry, errorOf(answer), now, answer.retryAfter);
    return;
  }
  if (status == 200 || status == 202) {
    try {
      // Any parse or field error here, thrown as a JSON or standard exception, is caught below.
      applyGameAnswer(entry, json::parse(answer.body), now);
    } catch (const std::exception&) {
      // Garbage from something that is no hall: tried again, as the address may be mended.
      tryLater(entry, "the hall's answer made no sense", now);
    }
    return;
  }
  // The hall has no such game any more (hidden since): nothing more to learn of it.
  if (entry.state == OutboxEntry::State::kQueued && status == 404) {
    refuse(entry, "the hall no longer shows it");
    return;
  }
  if (status >= 400 && status < 500) {
    refuse(entry, errorOf(answer));
    return;
  }
  // Other statuses (informational, redirects, other 2xx) are retried later.
  tryLater(entry, "the hall answered " + std::to_string(status), now);
}

std::optional<std::string> nameRefusal(const HallAnswer& answer) {
  // Only a 200 accepts the name; a 409 means another player holds it.
  if (answer.kind == HallAnswer::Kind::kAnswered && answer.status == 200) return std::nullopt;
  if (answer.kind != HallAnswer::Kind::kAnswered) {
    return answer.kind == HallAnswer::Kind::kTimeout ? "the hall did not answer in time"
                                                     : "no connection: " + answer.error;
  }
  if (answer.status == 409) return "the name is taken";
  return errorOf(answer);
}

std::string ordinal(std::int64_t n) {
  const std::int64_t tens = n % 100, ones = n % 10;
  // 11, 12 and 13 (and 111, 112...) take "th"; otherwise the last digit decides: 21 gives "21st",
  // 102 gives "102nd".
  const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                       : ones == 1                ? "st"
                       : ones == 2                ? "nd"
                       : ones == 3                ? "rd"
                                                  : "th";
  return grouped(n) + suffix;
}

std::string grouped(std::int64_t n) {
  std::string digits = std::to_string(n);
  // Spaces go in every three digits from the right: 1234567 becomes "1 234 567".
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, " ");
  return digits;
}

std::string standingText(const OutboxEntry& entry) {
  switch (entry.state) {
    case OutboxEntry::State::kListed:
      return ordinal(entry.rank) + " of " + grouped(entry.of) + " in the " + entry.edition +
             " edition" + (entry.board == "large" ? " (large fields)" : "");
    case OutboxEntry::State::kRefused:
      return "Refused by the hall: " + entry.why;
    case OutboxEntry::State::kQueued:
      return "Sent: the hall is replaying it";
    case OutboxEntry::State::kWaiting:
      break;
  }
  // A waiting game never tried yet is shown as being sent; after a failure its reason is shown.
  if (entry.tries == 0) return "Sending...";
  return "Not sent yet (" + entry.why + "): tried again later";
}

std::string boardAddress(std::string_view hall, const OutboxEntry& entry) {
  // Large-field boards are chosen by a query on the edition's board address.
  return std::string(hall) + "/boards/" + entry.edition +
         (entry.board == "large" ? "?field=large" : "");
}

}  // namespace graviks::platform
