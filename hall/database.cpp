// SPDX-License-Identifier: MIT
#include "hall/database.h"

#include <array>
#include <chrono>
#include <string_view>
#include <type_traits>
#include <utility>

#include "hall/connection.h"

namespace graviks::hall {
namespace {

// The schema, step by step: a step once released never changes; a change is a new step.
constexpr std::array<const char*, 3> kSteps = {
    R"(CREATE TABLE players (
         key_hash TEXT PRIMARY KEY,
         name TEXT,
         name_folded TEXT UNIQUE,
         hidden INTEGER NOT NULL DEFAULT 0,
         created BIGINT NOT NULL);
       CREATE TABLE games (
         id TEXT PRIMARY KEY,
         key_hash TEXT NOT NULL REFERENCES players (key_hash) ON DELETE CASCADE,
         edition TEXT NOT NULL,
         version TEXT NOT NULL,
         status TEXT NOT NULL,
         reason TEXT NOT NULL DEFAULT '',
         score BIGINT NOT NULL DEFAULT 0,
         level BIGINT NOT NULL DEFAULT 0,
         pieces BIGINT NOT NULL DEFAULT 0,
         outer_width BIGINT NOT NULL,
         outer_height BIGINT NOT NULL,
         flags TEXT NOT NULL DEFAULT '',
         hidden INTEGER NOT NULL DEFAULT 0,
         submitted BIGINT NOT NULL,
         finished BIGINT,
         claimed_by TEXT,
         claimed_at BIGINT,
         recording BYTEA);
       CREATE INDEX games_board ON games (edition, version, status, score);
       CREATE INDEX games_queue ON games (status, submitted);
       CREATE INDEX games_player ON games (key_hash);
       CREATE TABLE submission_counts (
         who TEXT NOT NULL,
         hour BIGINT NOT NULL,
         count BIGINT NOT NULL,
         PRIMARY KEY (who, hour));
       CREATE TABLE salts (day BIGINT PRIMARY KEY, salt TEXT NOT NULL);)",
    // Games on a field larger than a window at its usual size have boards of their own.
    R"(ALTER TABLE games ADD COLUMN field TEXT NOT NULL DEFAULT 'window';
       UPDATE games SET field = 'large' WHERE outer_width > 14700 OR outer_height > 10200;
       DROP INDEX games_board;
       CREATE INDEX games_board ON games (edition, version, field, status, score);)",
    // A large field is a board, not a flag: the flag, always the last, goes from the games.
    R"(UPDATE games SET flags = REPLACE(REPLACE(flags, ',large-field', ''), 'large-field', '');)",
};

// A game's columns in the order GameRow reads them.
constexpr std::string_view kGameColumns =
    "g.id, g.key_hash, g.edition, g.version, g.status, g.reason, g.flags, g.score, g.level, "
    "g.pieces, g.outer_width, g.outer_height, g.submitted, g.hidden, g.field";

// The listed, shown games of a board with each player's best first.
constexpr std::string_view kBest =
    "SELECT g.*, ROW_NUMBER() OVER (PARTITION BY g.key_hash ORDER BY g.score DESC, g.submitted, "
    "g.id) AS nth FROM games g JOIN players p ON p.key_hash = g.key_hash "
    "WHERE g.edition = $1 AND g.version = $2 AND g.field = $3 AND g.status = 'listed' "
    "AND g.hidden = 0 "
    "AND p.hidden = 0";

std::int64_t integer(const std::optional<std::string>& text) {
  return text ? std::stoll(*text) : 0;
}

GameRow gameOf(const Row& row, std::size_t from = 0) {
  const auto text = [&](std::size_t i) { return row[from + i].value_or(""); };
  const auto number = [&](std::size_t i) { return integer(row[from + i]); };
  GameRow g;
  g.id = text(0);
  g.keyHash = text(1);
  g.edition = text(2);
  g.version = text(3);
  g.status = text(4);
  g.reason = text(5);
  g.flags = text(6);
  g.score = number(7);
  g.level = number(8);
  g.pieces = number(9);
  g.outerWidth = number(10);
  g.outerHeight = number(11);
  g.submitted = number(12);
  g.hidden = number(13) != 0;
  g.field = text(14);
  return g;
}

}  // namespace

Database::Database(const std::string& name) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (name.starts_with(kSqlite)) {
    db_ = openSqlite(name.substr(kSqlite.size()));
  } else if (name.starts_with("postgresql://") || name.starts_with("postgres://")) {
    db_ = openPostgresql(name);
  } else {
    throw std::runtime_error("no database " + name + ": name sqlite:PATH or postgresql://...");
  }
  migrate();
}

Database::~Database() = default;

template <typename F>
auto Database::transaction(F&& f) {
  db_->script(std::string(db_->beginWriting()));
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      db_->script("COMMIT");
    } else {
      auto result = f();
      db_->script("COMMIT");
      return result;
    }
  } catch (...) {
    try {
      db_->script("ROLLBACK");
    } catch (const std::exception&) {
      // The connection is gone, and the transaction with it.
    }
    throw;
  }
}

void Database::migrate() {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    const auto step = static_cast<std::int64_t>(i + 1);
    transaction([&] {
      db_->run(db_->schemaLock());
      db_->run(
          "CREATE TABLE IF NOT EXISTS schema_steps (step BIGINT PRIMARY KEY, applied BIGINT NOT "
          "NULL)");
      if (!db_->run("SELECT 1 FROM schema_steps WHERE step = $1", {step}).rows.empty()) return;
      db_->script(kSteps[i]);
      db_->run("INSERT INTO schema_steps (step, applied) VALUES ($1, $2)", {step, now});
    });
  }
}

void Database::startServing() {
  std::lock_guard lock(mutex_);
  // One process serves an SQLite database: the claims of one that was killed go with it.
  if (db_->alone()) {
    db_->run("UPDATE games SET claimed_by = NULL, claimed_at = NULL WHERE status = 'queued'");
  }
}

std::optional<GameRow> Database::game(const std::string& id) {
  std::lock_guard lock(mutex_);
  const Result r = db_->run("SELECT " + std::string(kGameColumns) +
                                ", p.hidden FROM games g LEFT JOIN players p ON p.key_hash = "
                                "g.key_hash WHERE g.id = $1",
                            {id});
  if (r.rows.empty()) return std::nullopt;
  GameRow g = gameOf(r.rows[0]);
  // A hidden player's games are hidden with them.
  g.hidden = g.hidden || integer(r.rows[0][15]) != 0;
  return g;
}

Queueing Database::queue(const GameRow& row, const std::string& gzippedRecording,
                         std::int64_t queueLimit, const std::vector<Allowance>& allowances,
                         std::int64_t hour) {
  // Thrown out of the transaction to take back what it counted.
  struct NotQueued {
    Queueing why;
  };
  std::lock_guard lock(mutex_);
  try {
    return transaction([&] {
      if (integer(
              db_->run("SELECT COUNT(*) FROM games WHERE status = 'queued'").rows.at(0).at(0)) >=
          queueLimit) {
        return Queueing::kQueueFull;
      }
      for (const Allowance& a : allowances) {
        // Counted first: the count's row stays locked to the end, so that halls sharing the
        // database count one sender's games one after another.
        const std::int64_t sent = integer(
            db_->run("INSERT INTO submission_counts (who, hour, count) VALUES ($1, $2, 1) ON "
                     "CONFLICT (who, hour) DO UPDATE SET count = submission_counts.count + 1 "
                     "RETURNING count",
                     {a.who, hour})
                .rows.at(0)
                .at(0));
        if (sent > a.perHour) throw NotQueued{Queueing::kTooMany};
      }
      db_->run(
          "INSERT INTO players (key_hash, created) VALUES ($1, $2) ON CONFLICT (key_hash) DO "
          "NOTHING",
          {row.keyHash, row.submitted});
      if (db_->run("INSERT INTO games (id, key_hash, edition, version, status, flags, outer_width, "
                   "outer_height, submitted, recording, field) VALUES ($1, $2, $3, $4, 'queued', "
                   "$5, $6, $7, $8, $9, $10) ON CONFLICT (id) DO NOTHING",
                   {row.id, row.keyHash, row.edition, row.version, row.flags, row.outerWidth,
                    row.outerHeight, row.submitted, Bytes{gzippedRecording}, row.field})
              .changed != 1) {
        throw NotQueued{Queueing::kSentBefore};
      }
      return Queueing::kQueued;
    });
  } catch (const NotQueued& e) {
    return e.why;
  }
}

std::optional<Claimed> Database::claim(const std::string& claimant, std::int64_t now,
                                       std::int64_t staleSeconds) {
  std::lock_guard lock(mutex_);
  const Result r = db_->run(
      "UPDATE games SET claimed_by = $1, claimed_at = $2 WHERE id = (SELECT id FROM games WHERE "
      "status = 'queued' AND (claimed_at IS NULL OR claimed_at < $3) ORDER BY submitted, id "
      "LIMIT 1" +
          std::string(db_->skipLocked()) + ") RETURNING id, recording",
      {claimant, now, now - staleSeconds});
  if (r.rows.empty()) return std::nullopt;
  const Row& row = r.rows[0];
  return Claimed{row[0].value_or(""), row[1].value_or("")};
}

void Database::list(const std::string& id, std::int64_t score, std::int64_t level,
                    std::int64_t pieces, const std::string& flags, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // One statement: the game is listed whole or not at all.
  db_->run(
      "UPDATE games SET status = 'listed', score = $2, level = $3, pieces = $4, flags = $5, "
      "finished = $6 WHERE id = $1 AND status = 'queued'",
      {id, score, level, pieces, flags, now});
}

void Database::refuse(const std::string& id, const std::string& reason, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_->run(
      "UPDATE games SET status = 'refused', reason = $2, finished = $3, recording = NULL "
      "WHERE id = $1 AND status = 'queued'",
      {id, reason, now});
}

std::optional<std::string> Database::recording(const std::string& id) {
  std::lock_guard lock(mutex_);
  const Result r = db_->run(
      "SELECT g.recording FROM games g JOIN players p ON p.key_hash = g.key_hash WHERE g.id = $1 "
      "AND g.status = 'listed' AND g.hidden = 0 AND p.hidden = 0",
      {id});
  if (r.rows.empty() || !r.rows[0][0]) return std::nullopt;
  return r.rows[0][0];
}

std::vector<BoardRow> Database::board(const Board& board, std::int64_t limit,
                                      std::int64_t reviewTop) {
  std::lock_guard lock(mutex_);
  const Result r = db_->run(
      "SELECT RANK() OVER (ORDER BY g.score DESC), COALESCE(p.name, ''), " +
          std::string(kGameColumns) + " FROM (" + std::string(kBest) +
          ") g JOIN players p ON p.key_hash = g.key_hash WHERE g.nth = 1 ORDER BY g.score DESC, "
          "g.submitted, g.id LIMIT $4",
      {board.edition, board.version, board.field, limit});
  std::vector<BoardRow> rows;
  for (const Row& row : r.rows) {
    BoardRow b{integer(row[0]), row[1].value_or(""), gameOf(row, 2)};
    b.game.review = b.rank <= reviewTop;
    rows.push_back(std::move(b));
  }
  return rows;
}

std::int64_t Database::rankOf(const GameRow& game) {
  std::lock_guard lock(mutex_);
  return 1 + integer(db_->run("SELECT COUNT(*) FROM (" + std::string(kBest) +
                                  ") g WHERE g.nth = 1 AND g.score > $4 AND g.key_hash <> $5",
                              {game.edition, game.version, game.field, game.score, game.keyHash})
                         .rows.at(0)
                         .at(0));
}

std::int64_t Database::boardSize(const Board& board) {
  std::lock_guard lock(mutex_);
  return integer(db_->run("SELECT COUNT(*) FROM (" + std::string(kBest) + ") g WHERE g.nth = 1",
                          {board.edition, board.version, board.field})
                     .rows.at(0)
                     .at(0));
}

bool Database::name(const std::string& keyHash, const std::string& name, const std::string& folded,
                    std::int64_t now) {
  std::lock_guard lock(mutex_);
  // The unique index decides, on either database: a name another player takes at the same
  // moment, from another hall, is refused as one taken before.
  try {
    db_->run(
        "INSERT INTO players (key_hash, name, name_folded, created) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (key_hash) DO UPDATE SET name = $2, name_folded = $3",
        {keyHash, name, folded, now});
  } catch (const UniqueViolation&) {
    return false;
  }
  return true;
}

std::int64_t Database::removePlayer(const std::string& keyHash) {
  std::lock_guard lock(mutex_);
  return transaction([&] {
    const std::int64_t removed =
        db_->run("DELETE FROM games WHERE key_hash = $1", {keyHash}).changed;
    db_->run("DELETE FROM players WHERE key_hash = $1", {keyHash});
    return removed;
  });
}

std::string Database::salt(std::int64_t day, const std::string& fresh) {
  std::lock_guard lock(mutex_);
  return transaction([&] {
    // Nothing tells an address after a day: its salt and counts go.
    db_->run("DELETE FROM salts WHERE day < $1", {day});
    db_->run("DELETE FROM submission_counts WHERE hour < $1", {(day - 1) * 24});
    db_->run("INSERT INTO salts (day, salt) VALUES ($1, $2) ON CONFLICT (day) DO NOTHING",
             {day, fresh});
    return db_->run("SELECT salt FROM salts WHERE day = $1", {day}).rows.at(0).at(0).value_or("");
  });
}

bool Database::hideGame(const std::string& id, bool hidden) {
  std::lock_guard lock(mutex_);
  return db_->run("UPDATE games SET hidden = $2 WHERE id = $1", {id, std::int64_t{hidden}})
             .changed > 0;
}

bool Database::hidePlayer(const std::string& name, bool hidden) {
  std::lock_guard lock(mutex_);
  return db_->run("UPDATE players SET hidden = $2 WHERE name = $1", {name, std::int64_t{hidden}})
             .changed > 0;
}

}  // namespace graviks::hall
