// SPDX-License-Identifier: MIT
// The hall's requests and answers, and its replays of the queued games: everything but the
// network, which server.cpp does.
#pragma once

#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "hall/database.h"
#include "hall/replay.h"

namespace graviks::hall {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// A request's body as it arrives (a gzipped recording counts as sent), and a recording once
// inflated: a ten-minute game is about 1.7 MB of text, 220 kB gzipped.
inline constexpr std::size_t kMaxBody = std::size_t{8} << 20;
inline constexpr std::size_t kMaxRecording = std::size_t{32} << 20;
// Seconds a client is asked to wait when the hall cannot take its request now (503).
inline constexpr int kRetryAfter = 30;

struct Options {
  std::string replayProgram;      // graviks-hall-replay
  std::string site;               // the browser build's site, or empty
  std::int64_t queueLimit = 256;  // queued submissions before 503
  std::int64_t perKeyHour = 60;   // new submissions a key may send in an hour
  std::int64_t perAddressHour = 240;
  std::int64_t reviewTop = 10;  // the top games of each board are marked for review
  ReplayCaps caps;
  std::string claimant;  // this process, as its claims on queued games name it
};

class Service {
 public:
  Service(Database& db, Options options);

  // Answers one request from the address (its text, never stored as it is).
  Response handle(const Request& request, const std::string& address);

  // Replays queued games until stop(): run by each replay thread.
  void replayLoop();
  void stop();

 private:
  // The answer to a request, before the headers a page of another site needs.
  Response route(const Request& request, const std::string& address);
  Response post(const Request& request, const std::string& address);
  // The game's answer, not found when there is none or it is hidden.
  Response game(const std::optional<GameRow>& row, unsigned version);
  Response recording(const std::string& id, unsigned version);
  Response board(const std::string& edition, const std::string& field, unsigned version, bool html);
  Response player(const Request& request);
  Response site(const Request& request);
  std::string gameJson(const GameRow& game);
  // The caller's key as its hash, or empty when the request carries none that is well formed.
  static std::string keyHash(const Request& request);
  std::string addressHash(const std::string& address);

  Database& db_;
  Options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace graviks::hall
