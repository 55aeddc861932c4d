// SPDX-License-Identifier: MIT
#include "hall/service.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unicase.h>
#include <uniconv.h>
#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "editions/edition.h"
#include "game/state/form.h"
#include "hall/hex.h"

namespace graviks::hall {
namespace {

using nlohmann::json;

// Counted in code points after NFC normalisation, not in bytes or in what a reader sees as one
// letter; checkName's message repeats the figure, so it must change with it.
constexpr std::size_t kNameCharacters = 24;
// The most rows a board asks the database for, in its JSON and HTML forms alike.
constexpr std::int64_t kBoardRows = 100;
// A claim on a queued game by a process that has gone (killed mid-replay) lapses after this.
constexpr std::int64_t kStaleClaim = 300;

// Seconds since the Unix epoch, from the system clock; post and addressHash derive their hour and
// day numbers from it by integer division.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The digest size comes back from EVP_Digest through `size`, so only that many bytes of the larger
// buffer are turned into hex.
std::string sha256(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return hex(digest.data(), size);
}

// The replace handler turns invalid UTF-8 inside strings into U+FFFD instead of making dump throw,
// so text taken from a request cannot make an answer fail to print.
std::string jsonText(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Every answer goes through here: no-store keeps clients and proxies from caching it, nosniff
// holds browsers to the declared type, and prepare_payload sets Content-Length from the body.
Response answer(unsigned version, http::status status, std::string body,
                std::string_view type = "application/json") {
  Response res{status, version};
  res.set(http::field::content_type, type);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

Response error(unsigned version, http::status status, std::string_view message) {
  return answer(version, status, jsonText(json{{"error", message}}) + "\n");
}

// The 503 answers the hall gives when it is overloaded or cannot reach its database; Retry-After
// tells the client how many seconds to wait.
Response busy(unsigned version, std::string_view message) {
  Response res = error(version, http::status::service_unavailable, message);
  res.set(http::field::retry_after, std::to_string(kRetryAfter));
  return res;
}

// Inflates a gzip body, at most kMaxRecording bytes.
std::string gunzip(std::string_view body) {
  // A window of 16 + MAX_WBITS makes zlib expect a gzip header and trailer instead of a raw or
  // zlib stream.
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("no zlib");
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  int rc = Z_OK;
  char buffer[65536];
  // Inflates through a 64 KiB buffer, appending each chunk, and stops as soon as the output passes
  // kMaxRecording, so a small body that expands hugely costs little more than the cap.
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - z.avail_out);
    if (out.size() > kMaxRecording) break;
    // All input consumed, output room left and no stream end: the body was cut short, and looping
    // again would not move.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
  }
  // Trailing bytes after the gzip end, a cut stream or any zlib error all leave `whole` false, so
  // only one complete stream and nothing else is accepted.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (out.size() > kMaxRecording) throw Refusal("the recording is longer than any game's");
  if (!whole) throw Refusal("the body is not one whole gzip stream");
  return out;
}

std::string gzip(std::string_view text) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("no zlib");
  }
  // The output is sized by deflateBound up front, so one deflate call with Z_FINISH can write the
  // whole stream; the string is then trimmed to total_out.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Anything short of the stream's end would store a cut recording.
  if (done != Z_STREAM_END) throw std::runtime_error("cannot compress the recording");
  return out;
}

// The name normalised (NFC), and folded for comparison; or the reason it is refused.
struct Name {
  // `refused` is empty when the name is accepted; callers check it before using `shown` or
  // `folded`.
  std::string shown, folded, refused;
};

Name checkName(const std::string& raw) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  // Invalid UTF-8 is refused before normalising, since the libunistring calls below expect valid
  // input.
  if (u8_check(bytes, raw.size()) != nullptr) return {{}, {}, "the name is not UTF-8"};
  std::size_t n = 0;
  // Passing nullptr as the result buffer makes libunistring allocate with malloc, hence the
  // std::free calls further down.
  uint8_t* nfc = u8_normalize(UNINORM_NFC, bytes, raw.size(), nullptr, &n);
  if (nfc == nullptr) return {{}, {}, "the name cannot be normalised"};
  Name name;
  name.shown.assign(reinterpret_cast<char*>(nfc), n);
  std::size_t characters = 0;
  // Decodes one code point at a time, counting characters and refusing control, format,
  // bidi-control and line or paragraph separator characters; the loop keeps going after a refusal
  // so the count stays complete.
  for (const uint8_t* p = nfc; p < nfc + n;) {
    ucs4_t c = 0;
    p += u8_mbtouc(&c, p, static_cast<std::size_t>(nfc + n - p));
    ++characters;
    if (!uc_is_print(c) || uc_is_cntrl(c) || uc_is_property_bidi_control(c) ||
        uc_is_property_format_control(c) || c == 0x2028 || c == 0x2029) {
      name.refused = "the name holds a character that is not printable";
    }
  }
  // Later checks overwrite an earlier reason, so a name that is both too long and unprintable is
  // refused for its length; the else keeps front() and back() away from an empty string.
  if (characters == 0 || characters > kNameCharacters) {
    name.refused = "a name has 1 to 24 characters";
  } else if (name.shown.front() == ' ' || name.shown.back() == ' ') {
    name.refused = "a name neither starts nor ends with a space";
  }
  std::size_t f = 0;
  // The case-folded form, normalised to NFC again, is what makes two names that differ only in
  // case, such as "Ann" and "ANN", count as the same name.
  uint8_t* folded = u8_casefold(nfc, n, nullptr, UNINORM_NFC, nullptr, &f);
  std::free(nfc);
  if (folded == nullptr) return {{}, {}, "the name cannot be normalised"};
  name.folded.assign(reinterpret_cast<char*>(folded), f);
  std::free(folded);
  return name;
}

// Quotes are escaped as well as angle brackets because names and ids also go inside the href
// attribute values of the board page.
std::string escapeHtml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// What a replay cannot settle, flagged for a look: timers that ran at other rates than the
// edition's (slowed or hurried time), and more input than a hand gives.
std::string flagsOf(const Submission& s) {
  // Flags are joined with commas, in the order they are found; an empty string means no flag, and
  // flagList splits the string back into a list.
  std::string flags;
  const auto add = [&](std::string_view flag) {
    if (!flags.empty()) flags += ',';
    flags += flag;
  };
  const TimerIntervals& ms = s.edition->intervalMs;
  const double rocks = static_cast<double>(s.ticks[indexOf(Timer::MoveRocks)]);
  // Fewer than 100 rock-mover ticks is too short a game to judge rates, so no flag is raised. For
  // example, with 200 such ticks, a 50 ms rock interval and a 25 ms timer, 400 timer ticks are
  // expected, and anything outside 300 to 500 flags tick-ratio.
  if (rocks >= 100) {
    for (const Timer t : {Timer::tmrFire, Timer::Timer1}) {
      const double expected = rocks * ms.MoveRocks / ms[t];
      const double got = static_cast<double>(s.ticks[indexOf(t)]);
      if (got < expected * 0.75 || got > expected * 1.25) {
        add("tick-ratio");
        break;
      }
    }
    // Ten presses a second or a hundred moves, held over the game.
    const double seconds = rocks * ms.MoveRocks / 1000;
    // With 1000 rock ticks at 50 ms the game lasted 50 s, so more than 500 presses or 5000 pointer
    // moves raise the flag.
    if (static_cast<double>(s.presses) > 10 * seconds) add("fast-presses");
    if (static_cast<double>(s.moves) > 100 * seconds) add("busy-pointer");
  }
  return flags;
}

// "tick-ratio,fast-presses" becomes ["tick-ratio","fast-presses"] and an empty string becomes [];
// when no comma is left, find returns npos and substr takes the rest.
json flagList(const std::string& flags) {
  json list = json::array();
  std::size_t at = 0;
  while (at < flags.size()) {
    const std::size_t comma = flags.find(',', at);
    list.push_back(flags.substr(at, comma - at));
    at = comma == std::string::npos ? flags.size() : comma + 1;
  }
  return list;
}

// The largest field a window at its usual size has, its frame included, under any window manager
// (916 x 615 pixels inside frames measured from 2 x 25 to 8 x 27 pixels), with room to spare: a
// larger field (full screen, an enlarged window) plays another game (docs/hall.md), listed on a
// board of its own. Schema step 2 holds the same figures for the games stored before it.
constexpr OuterSize kLargestWindowField{980 * kTwipsPerPixel, 680 * kTwipsPerPixel};

// A field larger than the window limit in either direction, width or height, lands on the "large"
// board.
std::string fieldOf(OuterSize largest) {
  return largest.width > kLargestWindowField.width || largest.height > kLargestWindowField.height
             ? "large"
             : "window";
}

// The board's field from the query: ?field=large, or the window's.
std::string fieldAsked(std::string_view target) {
  // Only an exact `field=large` pair in the query selects the large board; `?a=1&field=large`
  // does, while `?field=LARGE`, a missing query or any other value gives "window".
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return "window";
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    if (query.substr(0, amp) == "field=large") return "large";
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
  }
  return "window";
}

// Stored sizes are in twips; integer division gives the field in whole pixels.
json field(const GameRow& g) {
  return json::array({g.outerWidth / kTwipsPerPixel, g.outerHeight / kTwipsPerPixel});
}

// Any extension not listed here is served as application/octet-stream.
std::string_view mimeType(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".css") return "text/css";
  if (ext == ".json" || ext == ".webmanifest") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg") return "image/jpeg";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".woff2") return "font/woff2";
  return "application/octet-stream";
}

// The page an edition's games are watched on, in the browser build's site.
std::string_view watchPage(std::string_view edition) {
  // Any edition id other than "sound" is sent to silent.html.
  return edition == "sound" ? "index.html" : "silent.html";
}

}  // namespace

Service::Service(Database& db, Options options) : db_(db), options_(std::move(options)) {}

// An empty result means no usable key: a missing header, another scheme, a length outside 16 to
// 128, or a character outside letters, digits and `-_.~+/=`. Only the SHA-256 of the key is passed
// on, never the key itself.
std::string Service::keyHash(const Request& request) {
  const auto header = request[http::field::authorization];
  constexpr std::string_view kScheme = "Key ";
  if (!header.starts_with(kScheme)) return {};
  const std::string_view key = header.substr(kScheme.size());
  if (key.size() < 16 || key.size() > 128) return {};
  for (const char c : key) {
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        std::string_view("-_.~+/=").find(c) == std::string_view::npos) {
      return {};
    }
  }
  return sha256(key);
}

// now() / 86400 numbers the UTC day. A fresh random salt is offered to db_.salt with that day
// number, and the address is hashed behind the salt it returns.
std::string Service::addressHash(const std::string& address) {
  std::array<unsigned char, 32> fresh{};
  // A salt that is not random would let the day's addresses be found from their hashes.
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
    throw std::runtime_error("no random bytes for the day's salt");
  }
  const std::string salt = db_.salt(now() / 86400, hex(fresh.data(), fresh.size()));
  return sha256(salt + address);
}

Response Service::handle(const Request& request, const std::string& address) {
  const std::string_view target = request.target();
  const std::string_view path = target.substr(0, target.find('?'));
  // The calls a page served elsewhere makes to send a game (index.html?hall=URL): naming the
  // player, the game itself and its standing. Nothing else, the boards and recordings included,
  // is for another site's scripts. No cookie is involved (the key travels in its own header), so
  // any origin may ask.
  constexpr std::string_view kCrossOriginGames = "/v1/games", kCrossOriginName = "/v1/players/me";
  // The game paths other than a recording also count here; a recording adds its own
  // Access-Control-Allow-Origin header in recording().
  const bool crossOrigin = path == kCrossOriginGames || path == kCrossOriginName ||
                           (path.starts_with("/v1/games/") && !path.ends_with("/recording"));
  // Answers the browser's preflight without routing it, allowing only the one method each path
  // takes.
  if (crossOrigin && request.method() == http::verb::options) {
    // The preflight of a request that carries the key or a gzipped game.
    Response res{http::status::no_content, request.version()};
    res.set(http::field::access_control_allow_origin, "*");
    res.set(http::field::access_control_allow_methods, path == kCrossOriginGames  ? "POST"
                                                       : path == kCrossOriginName ? "PUT"
                                                                                  : "GET");
    res.set(http::field::access_control_allow_headers,
            "Authorization, Content-Type, Content-Encoding");
    res.set(http::field::access_control_max_age, "600");
    res.prepare_payload();
    return res;
  }
  // Everything that is not a preflight goes through route, which turns exceptions into answers, so
  // handle itself does not throw for request faults.
  Response res = route(request, address);
  if (crossOrigin) {
    res.set(http::field::access_control_allow_origin, "*");
    // How long a busy hall asks to be left alone.
    res.set(http::field::access_control_expose_headers, "Retry-After");
  }
  return res;
}

Response Service::route(const Request& request, const std::string& address) {
  const unsigned v = request.version();
  const std::string_view target = request.target();
  const std::string_view path = target.substr(0, target.find('?'));
  const auto method = request.method();
  const bool get = method == http::verb::get || method == http::verb::head;
  try {
    constexpr std::string_view kGames = "/v1/games/", kBoards = "/v1/boards/", kPages = "/boards/";
    // The exact path is tested before the "/v1/games/" prefix, so posting to the collection is
    // never taken for a lookup of a game.
    if (path == "/v1/games") {
      if (method != http::verb::post)
        return error(v, http::status::method_not_allowed, "POST a game here");
      return post(request, address);
    }
    if (path.starts_with(kGames)) {
      if (!get) return error(v, http::status::method_not_allowed, "only GET here");
      std::string_view rest = path.substr(kGames.size());
      constexpr std::string_view kRecording = "/recording";
      // "/v1/games/ID/recording" is split into the id and the recording call; any other rest is
      // taken as a game id as it stands.
      if (rest.ends_with(kRecording)) {
        return recording(std::string(rest.substr(0, rest.size() - kRecording.size())), v);
      }
      return game(db_.game(std::string(rest)), v);
    }
    if (path.starts_with(kBoards) || path.starts_with(kPages)) {
      if (!get) return error(v, http::status::method_not_allowed, "only GET here");
      const bool html = path.starts_with(kPages);
      return board(std::string(path.substr(html ? kPages.size() : kBoards.size())),
                   fieldAsked(target), v, html);
    }
    if (path == "/v1/players/me") return player(request);
    // Unknown /v1/ paths get a JSON 404 here, so they never fall through to the static site.
    if (path.starts_with("/v1/")) return error(v, http::status::not_found, "no such call");
    if (!get) return error(v, http::status::method_not_allowed, "only GET here");
    return site(request);
  } catch (const DatabaseBusy&) {
    return busy(v, "the hall cannot reach its database now; try again later");
  } catch (const std::exception& e) {
    // A fault of the hall's own, not of the request: said in the log, not to the client.
    std::cerr << "graviks-hall: a request failed: " << e.what() << '\n';
    return error(v, http::status::internal_server_error, "the hall failed to answer");
  }
}

// Checks run in this order: the key, the content type, the encoding, and then the recording's own
// reading, so a request without a key gets a 401 whatever its body holds.
Response Service::post(const Request& request, const std::string& address) {
  const unsigned v = request.version();
  const std::string key = keyHash(request);
  if (key.empty()) {
    return error(v, http::status::unauthorized, "send the player's key as `Authorization: Key K`");
  }
  const auto type = request[http::field::content_type];
  if (!type.starts_with("text/plain")) {
    return error(v, http::status::unsupported_media_type, "send the recording as text/plain");
  }
  const auto encoding = request[http::field::content_encoding];
  Submission submission;
  std::string text;
  try {
    if (encoding == "gzip") {
      text = gunzip(request.body());
    } else if (encoding.empty() || encoding == "identity") {
      text = request.body();
    } else {
      return error(v, http::status::unsupported_media_type, "a recording is sent plain or gzipped");
    }
    submission = readSubmission(text);
  } catch (const Refusal& e) {
    return error(v, http::status::unprocessable_entity, e.what());
  }
  // A recording already known by its id returns that game's current state instead of queueing it
  // again, so sending the same game twice is harmless.
  if (auto known = db_.game(submission.id)) return game(known, v);
  GameRow row;
  row.id = submission.id;
  row.keyHash = key;
  row.edition = submission.edition->id;
  row.version = submission.edition->version;
  row.flags = flagsOf(submission);
  row.outerWidth = static_cast<std::int64_t>(submission.largest.width);
  row.outerHeight = static_cast<std::int64_t>(submission.largest.height);
  row.field = fieldOf(submission.largest);
  row.submitted = now();
  // Limits are counted per key hash and per salted address hash, in buckets of one hour numbered
  // submitted / 3600.
  switch (db_.queue(
      row, gzip(text), options_.queueLimit,
      {{"k:" + key, options_.perKeyHour}, {"a:" + addressHash(address), options_.perAddressHour}},
      row.submitted / 3600)) {
    case Queueing::kQueued:
      break;
    // If the other copy cannot be found, the case falls through to the 202 answer below.
    case Queueing::kSentBefore:
      // Sent twice at once: the other is the first.
      if (auto known = db_.game(submission.id)) return game(known, v);
      break;
    case Queueing::kQueueFull:
      return busy(v, "the hall has too many games to replay; try again later");
    case Queueing::kTooMany: {
      Response res =
          error(v, http::status::too_many_requests, "too many games this hour; try later");
      // The number of seconds until the hour bucket turns over: a game sent 600 s into an hour is
      // told to wait 3000 s.
      res.set(http::field::retry_after, std::to_string(3600 - row.submitted % 3600));
      return res;
    }
  }
  // Wakes one replayLoop waiting on wake_, so a newly queued game is replayed without waiting for
  // that loop's one-second poll.
  wake_.notify_one();
  return answer(v, http::status::accepted,
                jsonText(json{{"id", submission.id}, {"status", "queued"}}) + "\n");
}

std::string Service::gameJson(const GameRow& g) {
  json j{{"id", g.id}, {"edition", g.edition}, {"version", g.version}, {"status", g.status}};
  // Score, rank and board details appear only for listed games; a refused game carries its reason
  // instead, and other statuses carry only id, edition, version and status.
  if (g.status == "listed") {
    j["score"] = g.score;
    j["level"] = g.level;
    j["pieces"] = g.pieces;
    j["rank"] = db_.rankOf(g);
    j["of"] = db_.boardSize(g.board());
    j["board"] = g.field;
    j["field"] = field(g);
    j["flags"] = flagList(g.flags);
  } else if (g.status == "refused") {
    j["reason"] = g.reason;
  }
  return jsonText(j) + "\n";
}

Response Service::game(const std::optional<GameRow>& row, unsigned v) {
  // Hidden games get the same 404 as unknown ids, so their existence is not revealed.
  if (!row || row->hidden) return error(v, http::status::not_found, "no such game");
  return answer(v, http::status::ok, gameJson(*row));
}

Response Service::recording(const std::string& id, unsigned v) {
  const auto stored = db_.recording(id);
  if (!stored) return error(v, http::status::not_found, "no listed game has this id");
  // Recordings are stored gzipped and served inflated; gunzip's kMaxRecording cap applies here as
  // well.
  Response res = answer(v, http::status::ok, gunzip(*stored), "text/plain; charset=utf-8");
  res.set(http::field::access_control_allow_origin, "*");
  return res;
}

Response Service::board(const std::string& name, const std::string& fieldKind, unsigned v,
                        bool html) {
  const Edition* edition = findEdition(name);
  if (edition == nullptr) return error(v, http::status::not_found, "no such edition");
  const std::string id(edition->id), version(edition->version);
  const Board which{id, version, fieldKind};
  // The edition's id and version and the field kind pick the board; options_.reviewTop is passed
  // on with the row limit.
  const auto rows = db_.board(which, kBoardRows, options_.reviewTop);
  if (!html) {
    json games = json::array();
    for (const BoardRow& r : rows) {
      games.push_back({{"rank", r.rank},
                       {"name", r.name},
                       {"id", r.game.id},
                       {"score", r.game.score},
                       {"level", r.game.level},
                       {"pieces", r.game.pieces},
                       {"field", field(r.game)},
                       {"submitted", r.game.submitted},
                       {"flags", flagList(r.game.flags)},
                       {"review", r.game.review}});
    }
    json j{{"edition", id},
           {"version", version},
           {"board", fieldKind},
           {"players", db_.boardSize(which)},
           {"games", games}};
    Response res = answer(v, http::status::ok, jsonText(j) + "\n");
    res.set(http::field::access_control_allow_origin, "*");
    return res;
  }
  // The heading and the rows are built from the stored edition id and the field kind; player names
  // and game ids are escaped before they go into the markup.
  const std::string heading = std::string(id == "sound" ? "Sound" : "Silent") + " edition, " +
                              (fieldKind == "large" ? "large fields" : "a window's field");
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
          "<title>Hall of fame: "
       << heading
       << "</title>"
          "<style>body{font-family:sans-serif;margin:1em;max-width:50em}"
          "table{border-collapse:collapse;width:100%}td,th{padding:.3em;text-align:left;"
          "border-bottom:1px solid #ccc}td.n{text-align:right}</style></head><body>\n"
          "<h1>Hall of fame: "
       << heading
       << "</h1>\n<p>"
          "<a href=\"/boards/sound\">Sound edition</a> · "
          "<a href=\"/boards/sound?field=large\">Sound edition, large fields</a> · "
          "<a href=\"/boards/silent\">Silent edition</a> · "
          "<a href=\"/boards/silent?field=large\">Silent edition, large fields</a></p>\n";
  if (rows.empty()) {
    page << "<p>No game is listed yet.</p>\n";
  } else {
    page << "<table><thead><tr><th>Rank</th><th>Player</th><th class=\"n\">Score</th>"
            "<th class=\"n\">Level</th><th>Field</th><th>Game</th></tr></thead><tbody>\n";
    for (const BoardRow& r : rows) {
      page << "<tr><td class=\"n\">" << r.rank << "</td><td>"
           << (r.name.empty() ? std::string("(no name)") : escapeHtml(r.name))
           << "</td><td class=\"n\">" << r.game.score << "</td><td class=\"n\">" << r.game.level
           << "</td><td>" << r.game.outerWidth / kTwipsPerPixel << " × "
           << r.game.outerHeight / kTwipsPerPixel << "</td><td><a href=\"/" << watchPage(id)
           << "?watch=/v1/games/" << escapeHtml(r.game.id) << "/recording\">Watch</a></td></tr>\n";
    }
    page << "</tbody></table>\n";
  }
  page << "</body></html>\n";
  return answer(v, http::status::ok, page.str(), "text/html; charset=utf-8");
}

Response Service::player(const Request& request) {
  const unsigned v = request.version();
  const std::string key = keyHash(request);
  if (key.empty()) {
    return error(v, http::status::unauthorized, "send the player's key as `Authorization: Key K`");
  }
  // DELETE removes the player's games as well and reports how many were removed; only PUT and
  // DELETE are accepted.
  if (request.method() == http::verb::delete_) {
    const std::int64_t removed = db_.removePlayer(key);
    return answer(v, http::status::ok, jsonText(json{{"removed_games", removed}}) + "\n");
  }
  if (request.method() != http::verb::put) {
    return error(v, http::status::method_not_allowed, "PUT a name or DELETE the player");
  }
  // Parsing without exceptions returns a discarded value for malformed JSON, which is answered
  // with a 400 instead of reaching route's catch as a 500.
  const json body = json::parse(request.body(), nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("name") ||
      !body["name"].is_string()) {
    return error(v, http::status::bad_request, "send {\"name\": \"...\"}");
  }
  const Name name = checkName(body["name"].get<std::string>());
  if (!name.refused.empty()) return error(v, http::status::unprocessable_entity, name.refused);
  // db_.name returning false means another player already holds the folded form of this name.
  if (!db_.name(key, name.shown, name.folded, now())) {
    return error(v, http::status::conflict, "another player has this name");
  }
  return answer(v, http::status::ok, jsonText(json{{"name", name.shown}}) + "\n");
}

Response Service::site(const Request& request) {
  const unsigned v = request.version();
  std::string_view path = request.target();
  path = path.substr(0, path.find('?'));
  // With no site folder configured, only "/" is answered, with a built-in page linking to the two
  // boards.
  if (options_.site.empty()) {
    if (path != "/") return error(v, http::status::not_found, "nothing here");
    return answer(v, http::status::ok,
                  "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta "
                  "name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>Hall "
                  "of fame</title></head><body><h1>Hall of fame</h1><p><a "
                  "href=\"/boards/sound\">Sound edition</a> · <a href=\"/boards/silent\">Silent "
                  "edition</a></p></body></html>\n",
                  "text/html; charset=utf-8");
  }
  if (path == "/") path = "/index.html";
  // Plain names only: nothing leaves the site's folder.
  for (const char c : path) {
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        std::string_view("/._-").find(c) == std::string_view::npos) {
      return error(v, http::status::not_found, "nothing here");
    }
  }
  // The character check leaves dots and slashes allowed, so ".." and "//" are refused separately;
  // substr(1) below drops the leading slash so the path stays under the site folder.
  if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos) {
    return error(v, http::status::not_found, "nothing here");
  }
  const std::filesystem::path file = std::filesystem::path(options_.site) / path.substr(1);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return error(v, http::status::not_found, "nothing here");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string body = bytes.str();
  // The game's pages learn that this is their hall, with no request of their own: the address
  // of the hall they are given, "/", is their own origin.
  constexpr std::string_view kNoHall = R"(<meta name="graviks-hall" content="">)",
                             kThisHall = R"(<meta name="graviks-hall" content="/">)";
  // Only the first empty hall meta tag in an HTML file is rewritten; other files are served
  // exactly as stored.
  if (file.extension() == ".html") {
    if (const std::size_t at = body.find(kNoHall); at != std::string::npos) {
      body.replace(at, kNoHall.size(), kThisHall);
    }
  }
  Response res = answer(v, http::status::ok, std::move(body), mimeType(file));
  // no-cache replaces answer's no-store, so site files may be stored by the browser but are
  // checked again before reuse.
  res.set(http::field::cache_control, "no-cache");
  return res;
}

void Service::replayLoop() {
  while (true) {
    // A busy database counts as nothing to claim, so the loop waits and tries again instead of
    // ending.
    std::optional<Claimed> claimed;
    try {
      claimed = db_.claim(options_.claimant, now(), kStaleClaim);
    } catch (const DatabaseBusy&) {
    }
    if (!claimed) {
      // The one-second timeout also catches games queued by other processes, which never notify
      // this wake_.
      std::unique_lock lock(mutex_);
      // Other processes sharing the database queue games too.
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (stopping_) return;
      continue;
    }
    try {
      const std::string text = gunzip(claimed->recording);
      // The stored recording is read again from its text, and the flags are worked out afresh from
      // it when the game is listed.
      const Submission submission = readSubmission(text);
      const Proven proven = replay(options_.replayProgram, submission, options_.caps);
      db_.list(claimed->id, proven.score, proven.level, proven.pieces, flagsOf(submission), now());
    } catch (const Refusal& e) {
      try {
        db_.refuse(claimed->id, e.what(), now());
      } catch (const DatabaseBusy&) {
        // Claimed again once the claim lapses.
      }
    } catch (const std::exception& e) {
      // The database is away, or the replay could not start: the claim lapses and the game is
      // tried again.
      std::cerr << "graviks-hall: game " << claimed->id << ": " << e.what() << '\n';
    }
    // Stopping is checked after each game, so a replay already running is finished and recorded
    // before the loop returns.
    std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
}

void Service::stop() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under mutex_ so that a loop between its check and its wait cannot miss the
    // wakeup that follows.
    stopping_ = true;
  }
  wake_.notify_all();
}

}  // namespace graviks::hall
