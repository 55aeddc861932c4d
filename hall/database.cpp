// SPDX-License-Identifier: MIT
#include "hall/database.h"

#include <sqlite3.h>

#include <array>
#include <string_view>
#include <utility>

namespace graviks::hall {
namespace {

// The schema, step by step: a step once released never changes; a change is a new step.
constexpr std::array<const char*, 2> kSteps = {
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
};

bool unavailable(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void fail(sqlite3* db, int code) {
  const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (unavailable(code)) throw DatabaseBusy("the database: " + message);
  throw std::runtime_error("the database: " + message);
}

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

}  // namespace

class Database::Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const int rc =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds the values to $1, $2, ... in order.
  template <typename... T>
  Statement& bind(const T&... values) {
    int i = 0;
    (bindOne(++i, values), ...);
    return *this;
  }
  // The next row; false when there is none.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc);
  }
  std::string text(int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return p == nullptr
               ? std::string()
               : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
  bool null(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

  GameRow game(int from = 0) {
    GameRow g;
    g.id = text(from);
    g.keyHash = text(from + 1);
    g.edition = text(from + 2);
    g.version = text(from + 3);
    g.status = text(from + 4);
    g.reason = text(from + 5);
    g.flags = text(from + 6);
    g.score = integer(from + 7);
    g.level = integer(from + 8);
    g.pieces = integer(from + 9);
    g.outerWidth = integer(from + 10);
    g.outerHeight = integer(from + 11);
    g.submitted = integer(from + 12);
    g.hidden = integer(from + 13) != 0;
    g.field = text(from + 14);
    return g;
  }

 private:
  int index(int i) {
    const std::string name = "$" + std::to_string(i);
    const int at = sqlite3_bind_parameter_index(stmt_, name.c_str());
    if (at == 0) throw std::logic_error("no parameter " + name);
    return at;
  }
  void check(int rc) {
    if (rc != SQLITE_OK) fail(db_, rc);
  }
  void bindOne(int i, std::int64_t v) { check(sqlite3_bind_int64(stmt_, index(i), v)); }
  void bindOne(int i, int v) { bindOne(i, static_cast<std::int64_t>(v)); }
  void bindOne(int i, const std::string& v) {
    check(
        sqlite3_bind_text(stmt_, index(i), v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  struct Blob {
    const std::string& bytes;
  };
  void bindOne(int i, Blob v) {
    check(sqlite3_bind_blob64(stmt_, index(i), v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT));
  }

  friend class Database;
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

Database::Database(const std::string& path) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    throw std::runtime_error("cannot open the database " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  // Every commit reaches the disk before it is answered: a killed server loses nothing listed.
  exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
  migrate();
  // One process serves an SQLite database: the claims of one that was killed go with it.
  exec("UPDATE games SET claimed_by = NULL, claimed_at = NULL WHERE status = 'queued'");
}

Database::~Database() {
  sqlite3_close(db_);
}

void Database::exec(const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    if (unavailable(rc)) throw DatabaseBusy("the database: " + message);
    throw std::runtime_error("the database: " + message);
  }
}

template <typename F>
auto Database::transaction(F&& f) {
  exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      exec("COMMIT");
    } else {
      auto result = f();
      exec("COMMIT");
      return result;
    }
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void Database::migrate() {
  std::lock_guard lock(mutex_);
  exec(
      "CREATE TABLE IF NOT EXISTS schema_steps (step BIGINT PRIMARY KEY, applied BIGINT NOT NULL)");
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    const auto step = static_cast<std::int64_t>(i + 1);
    transaction([&] {
      Statement done(db_, "SELECT 1 FROM schema_steps WHERE step = $1");
      if (done.bind(step).step()) return;
      exec(kSteps[i]);
      Statement record(
          db_,
          "INSERT INTO schema_steps (step, applied) VALUES ($1, CAST(strftime('%s') AS BIGINT))");
      record.bind(step).step();
    });
  }
}

std::int64_t Database::schemaStep() {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT COALESCE(MAX(step), 0) FROM schema_steps");
  s.step();
  return s.integer(0);
}

std::optional<GameRow> Database::game(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT " + std::string(kGameColumns) + " FROM games g WHERE g.id = $1");
  if (!s.bind(id).step()) return std::nullopt;
  return s.game();
}

bool Database::queue(const GameRow& row, const std::string& gzippedRecording) {
  std::lock_guard lock(mutex_);
  Statement s(
      db_,
      "INSERT INTO games (id, key_hash, edition, version, status, flags, outer_width, "
      "outer_height, submitted, recording, field) VALUES ($1, $2, $3, $4, 'queued', $5, $6, "
      "$7, $8, $9, $10) ON CONFLICT (id) DO NOTHING");
  s.bind(row.id, row.keyHash, row.edition, row.version, row.flags, row.outerWidth, row.outerHeight,
         row.submitted, Statement::Blob{gzippedRecording}, row.field);
  s.step();
  return sqlite3_changes(db_) == 1;
}

std::int64_t Database::queued() {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM games WHERE status = 'queued'");
  s.step();
  return s.integer(0);
}

std::optional<Claimed> Database::claim(const std::string& claimant, std::int64_t now,
                                       std::int64_t staleSeconds) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "UPDATE games SET claimed_by = $1, claimed_at = $2 WHERE id = (SELECT id FROM games "
              "WHERE status = 'queued' AND (claimed_at IS NULL OR claimed_at < $3) ORDER BY "
              "submitted, id LIMIT 1) RETURNING id, edition, recording");
  if (!s.bind(claimant, now, now - staleSeconds).step()) return std::nullopt;
  Claimed c{s.text(0), s.text(1), s.text(2)};
  while (s.step()) {
  }
  return c;
}

void Database::list(const std::string& id, std::int64_t score, std::int64_t level,
                    std::int64_t pieces, const std::string& flags, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // One statement: the game is listed whole or not at all.
  Statement s(
      db_,
      "UPDATE games SET status = 'listed', score = $2, level = $3, pieces = $4, flags = $5, "
      "finished = $6 WHERE id = $1 AND status = 'queued'");
  s.bind(id, score, level, pieces, flags, now).step();
}

void Database::refuse(const std::string& id, const std::string& reason, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "UPDATE games SET status = 'refused', reason = $2, finished = $3, recording = NULL "
              "WHERE id = $1 AND status = 'queued'");
  s.bind(id, reason, now).step();
}

std::optional<std::string> Database::recording(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "SELECT g.recording FROM games g JOIN players p ON p.key_hash = g.key_hash WHERE "
              "g.id = $1 AND g.status = 'listed' AND g.hidden = 0 AND p.hidden = 0");
  if (!s.bind(id).step()) return std::nullopt;
  return s.text(0);
}

std::vector<BoardRow> Database::board(const Board& board, std::int64_t limit,
                                      std::int64_t reviewTop) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT RANK() OVER (ORDER BY g.score DESC), COALESCE(p.name, ''), " +
                       std::string(kGameColumns) + " FROM (" + std::string(kBest) +
                       ") g JOIN players p ON p.key_hash = g.key_hash WHERE g.nth = 1 "
                       "ORDER BY g.score DESC, g.submitted, g.id LIMIT $4");
  s.bind(board.edition, board.version, board.field, limit);
  std::vector<BoardRow> rows;
  while (s.step()) {
    BoardRow row{s.integer(0), s.text(1), s.game(2)};
    row.game.review = row.rank <= reviewTop;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::int64_t Database::rankOf(const GameRow& game) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM (" + std::string(kBest) +
                       ") g WHERE g.nth = 1 AND g.score > $4 AND g.key_hash <> $5");
  s.bind(game.edition, game.version, game.field, game.score, game.keyHash).step();
  return 1 + s.integer(0);
}

std::int64_t Database::boardSize(const Board& board) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT COUNT(*) FROM (" + std::string(kBest) + ") g WHERE g.nth = 1");
  s.bind(board.edition, board.version, board.field).step();
  return s.integer(0);
}

void Database::ensurePlayer(const std::string& keyHash, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO players (key_hash, created) VALUES ($1, $2) ON CONFLICT (key_hash) DO "
              "NOTHING");
  s.bind(keyHash, now).step();
}

bool Database::name(const std::string& keyHash, const std::string& name, const std::string& folded,
                    std::int64_t now) {
  std::lock_guard lock(mutex_);
  return transaction([&] {
    Statement taken(db_, "SELECT 1 FROM players WHERE name_folded = $1 AND key_hash <> $2");
    if (taken.bind(folded, keyHash).step()) return false;
    Statement s(db_,
                "INSERT INTO players (key_hash, name, name_folded, created) VALUES ($1, $2, $3, "
                "$4) ON CONFLICT (key_hash) DO UPDATE SET name = $2, name_folded = $3");
    s.bind(keyHash, name, folded, now).step();
    return true;
  });
}

std::optional<std::string> Database::playerName(const std::string& keyHash) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT name FROM players WHERE key_hash = $1");
  if (!s.bind(keyHash).step() || s.null(0)) return std::nullopt;
  return s.text(0);
}

std::int64_t Database::removePlayer(const std::string& keyHash) {
  std::lock_guard lock(mutex_);
  return transaction([&] {
    Statement games(db_, "DELETE FROM games WHERE key_hash = $1");
    games.bind(keyHash).step();
    const std::int64_t removed = sqlite3_changes64(db_);
    Statement player(db_, "DELETE FROM players WHERE key_hash = $1");
    player.bind(keyHash).step();
    return removed;
  });
}

std::int64_t Database::count(const std::string& who, std::int64_t hour) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO submission_counts (who, hour, count) VALUES ($1, $2, 1) ON CONFLICT "
              "(who, hour) DO UPDATE SET count = submission_counts.count + 1 RETURNING count");
  s.bind(who, hour).step();
  const std::int64_t n = s.integer(0);
  while (s.step()) {
  }
  return n;
}

std::string Database::salt(std::int64_t day, const std::string& fresh) {
  std::lock_guard lock(mutex_);
  return transaction([&] {
    // Nothing tells an address after a day: its salt and counts go.
    Statement old(db_, "DELETE FROM salts WHERE day < $1");
    old.bind(day).step();
    Statement counts(db_, "DELETE FROM submission_counts WHERE hour < $1");
    counts.bind((day - 1) * 24).step();
    Statement add(db_,
                  "INSERT INTO salts (day, salt) VALUES ($1, $2) ON CONFLICT (day) DO NOTHING");
    add.bind(day, fresh).step();
    Statement read(db_, "SELECT salt FROM salts WHERE day = $1");
    read.bind(day).step();
    return read.text(0);
  });
}

bool Database::hideGame(const std::string& id, bool hidden) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE games SET hidden = $2 WHERE id = $1");
  s.bind(id, hidden ? 1 : 0).step();
  return sqlite3_changes(db_) > 0;
}

bool Database::hidePlayer(const std::string& name, bool hidden) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE players SET hidden = $2 WHERE name = $1");
  s.bind(name, hidden ? 1 : 0).step();
  return sqlite3_changes(db_) > 0;
}

}  // namespace graviks::hall
