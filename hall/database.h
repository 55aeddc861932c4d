// SPDX-License-Identifier: MIT
// Where the hall keeps its players and games: SQLite in one file (WAL, one writer), or PostgreSQL
// shared by several halls, with the same SQL. Every value a client sends reaches SQL as a bound
// parameter only. The schema is made and changed by numbered steps, each in one transaction,
// recorded in the database itself.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace graviks::hall {

class Connection;

// The database cannot be reached, is locked for too long, full or gone: the request gets 503.
struct DatabaseBusy : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A board: the games of one edition and version of the rules, on fields of one kind.
struct Board {
  std::string edition, version, field;
};

struct GameRow {
  std::string id, keyHash, edition, version, status, reason, flags;
  std::string field;  // "window" or "large" (docs/hall.md)
  std::int64_t score = 0, level = 0, pieces = 0, outerWidth = 0, outerHeight = 0;
  std::int64_t submitted = 0;
  bool hidden = false;  // the game, or its player, hidden by the administrator
  bool review = false;

  Board board() const { return {edition, version, field}; }
};

struct BoardRow {
  std::int64_t rank = 0;
  std::string name;  // empty for a player who never named themself
  GameRow game;
};

// A sender of a game and the games it may send in an hour: a key's hash or an address's.
struct Allowance {
  std::string who;
  std::int64_t perHour = 0;
};

// What became of a game offered to the queue.
enum class Queueing {
  kQueued,
  kSentBefore,  // a game with its id exists already
  kQueueFull,   // the queue holds its limit of games
  kTooMany,     // a sender has sent its allowance this hour
};

// A submission waiting for its replay.
struct Claimed {
  std::string id, recording;
};

class Database {
 public:
  // Opens the database named `sqlite:PATH` (created when missing) or `postgresql://...`, and
  // brings its schema up to date.
  explicit Database(const std::string& name);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // A server starts on the database (not an administrator's command).
  void startServing();

  std::optional<GameRow> game(const std::string& id);
  // Queues a submission, its player made when new, and counts it once against each allowance of
  // the hour, in one transaction: a game that is not queued counts against none.
  Queueing queue(const GameRow& row, const std::string& gzippedRecording, std::int64_t queueLimit,
                 const std::vector<Allowance>& allowances, std::int64_t hour);
  // Claims the oldest queued game not claimed in the last `staleSeconds` for the claimant; of
  // several halls claiming at once, each gets another game.
  std::optional<Claimed> claim(const std::string& claimant, std::int64_t now,
                               std::int64_t staleSeconds);
  void list(const std::string& id, std::int64_t score, std::int64_t level, std::int64_t pieces,
            const std::string& flags, std::int64_t now);
  void refuse(const std::string& id, const std::string& reason, std::int64_t now);
  std::optional<std::string> recording(const std::string& id);

  // The board: each player's best listed game, by score then the earlier one; equal scores share
  // a rank.
  std::vector<BoardRow> board(const Board& board, std::int64_t limit, std::int64_t reviewTop);
  // 1 + the players with a better listed game in the game's board.
  std::int64_t rankOf(const GameRow& game);
  std::int64_t boardSize(const Board& board);

  // Names the player; false when another player has the name, ignoring case.
  bool name(const std::string& keyHash, const std::string& name, const std::string& folded,
            std::int64_t now);
  // Removes the player and their games; the count of games removed.
  std::int64_t removePlayer(const std::string& keyHash);

  // The salt of the day for addresses; salts and counts older than a day are dropped.
  std::string salt(std::int64_t day, const std::string& fresh);

  // The administrator's marks.
  bool hideGame(const std::string& id, bool hidden);
  bool hidePlayer(const std::string& name, bool hidden);

 private:
  void migrate();
  template <typename F>
  auto transaction(F&& f);

  std::mutex mutex_;  // one connection, one statement at a time
  std::unique_ptr<Connection> db_;
};

}  // namespace graviks::hall
