// SPDX-License-Identifier: MIT
#include "hall/connection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

#include "hall/database.h"

namespace graviks::hall {
namespace {

// Owns one SQLite handle, opened read-write and created if missing. With SQLITE_OPEN_NOMUTEX,
// SQLite does not serialise calls on it, so only one thread at a time may use it. Copying is
// deleted so that the handle is closed once.
class Sqlite final : public Connection {
 public:
  explicit Sqlite(const std::string& path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, whose message is the more specific one. It is
      // closed here because a throwing constructor never reaches the destructor.
      const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      throw std::runtime_error("cannot open the database " + path + ": " + message);
    }
    // Waits up to 2000 ms for another connection's lock before SQLITE_BUSY, which fail turns into
    // DatabaseBusy.
    sqlite3_busy_timeout(db_, 2000);
    // Every commit reaches the disk before it is answered: a killed server loses nothing listed.
    script("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
  }
  ~Sqlite() override { sqlite3_close(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  Result run(std::string_view sql, const std::vector<Value>& values) override {
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in sql is prepared; any text after it is ignored.
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    // Finalises the statement on every way out, the throws below included.
    struct Finalise {
      sqlite3_stmt* s;
      ~Finalise() { sqlite3_finalize(s); }
    } finalise{stmt};
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      // Parameters are found by name, so $1 may appear several times or in any order. Index 0
      // means no such name, as for a third value given to a statement that uses only $1 and $2.
      const int at = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (at == 0) throw std::logic_error("no parameter " + name);
      if (const auto* n = std::get_if<std::int64_t>(&values[i])) {
        rc = sqlite3_bind_int64(stmt, at, *n);
      } else if (const auto* t = std::get_if<std::string>(&values[i])) {
        rc = sqlite3_bind_text64(stmt, at, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      } else {
        const std::string& b = std::get<Bytes>(values[i]).bytes;
        rc = sqlite3_bind_blob64(stmt, at, b.data(), b.size(), SQLITE_TRANSIENT);
      }
      if (rc != SQLITE_OK) fail(rc);
    }
    Result result;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          row.emplace_back();
          continue;
        }
        // Every non-NULL column is read through column_blob, which gives numbers as their text, so
        // rows read as text, as they do on PostgreSQL. An empty value may give a null pointer,
        // hence the empty literal.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        row.emplace_back(std::string(p == nullptr ? "" : p,
                                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
      }
      result.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) fail(rc);
    // Rows changed by the connection's most recent INSERT, UPDATE or DELETE.
    result.changed = sqlite3_changes64(db_);
    return result;
  }

  void script(const std::string& sql) override {
    char* error = nullptr;
    // Stops at the first failing statement. SQLite's allocated message is copied, then freed
    // before fail throws.
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      const std::string message = error != nullptr ? error : sqlite3_errstr(rc);
      sqlite3_free(error);
      fail(rc, message);
    }
  }

  // Takes the write lock at BEGIN, so a competing writer waits out the busy timeout there rather
  // than failing partway through its transaction.
  std::string_view beginWriting() const override { return "BEGIN IMMEDIATE"; }
  // Empty: SQLite has no row locks, and a single writer holds the whole file.
  std::string_view skipLocked() const override { return ""; }
  std::string_view schemaLock() const override { return "SELECT 1"; }
  bool alone() const override { return true; }

 private:
  [[noreturn]] void fail(int code, std::string message = {}) {
    if (message.empty()) message = sqlite3_errmsg(db_);
    const int extended = sqlite3_extended_errcode(db_);
    // The extended code is checked first, because unique and primary-key breaches share the
    // primary code SQLITE_CONSTRAINT with other constraints.
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
      throw UniqueViolation("the database: " + message);
    }
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 517 & 0xff = 5, which is
    // SQLITE_BUSY.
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
        throw DatabaseBusy("the database: " + message);
      default:
        throw std::runtime_error("the database: " + message);
    }
  }

  sqlite3* db_ = nullptr;
};

// PostgreSQL's type OID for bytea.
constexpr unsigned kByteaOid = 17;

class Postgresql final : public Connection {
 public:
  // PQconnectdb returns a connection object even when it fails, so that object is finished here
  // before throwing.
  explicit Postgresql(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw std::runtime_error("cannot reach the database: " + message);
    }
    script("SET client_min_messages = warning");
  }
  ~Postgresql() override { PQfinish(conn_); }
  Postgresql(const Postgresql&) = delete;
  Postgresql& operator=(const Postgresql&) = delete;

  Result run(std::string_view sql, const std::vector<Value>& values) override {
    reconnect();
    std::vector<std::string> texts(values.size());
    std::vector<const char*> pointers(values.size());
    std::vector<int> lengths(values.size()), formats(values.size());
    // Integers go as decimal text and strings as they are, with types inferred by the server.
    // Bytes go in binary format (1), so they need no escaping. texts owns the storage that
    // pointers refers to until the call returns.
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (const auto* n = std::get_if<std::int64_t>(&values[i])) {
        texts[i] = std::to_string(*n);
      } else if (const auto* t = std::get_if<std::string>(&values[i])) {
        texts[i] = *t;
      } else {
        texts[i] = std::get<Bytes>(values[i]).bytes;
        formats[i] = 1;
      }
      pointers[i] = texts[i].data();
      lengths[i] = static_cast<int>(texts[i].size());
    }
    // The view need not end in a NUL, so it is copied. The final 0 asks for every column in text
    // format.
    PGresult* res = PQexecParams(conn_, std::string(sql).c_str(), static_cast<int>(values.size()),
                                 nullptr, pointers.data(), lengths.data(), formats.data(), 0);
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } clear{res};
    check(res);
    Result result;
    for (int r = 0; r < PQntuples(res); ++r) {
      Row row;
      for (int c = 0; c < PQnfields(res); ++c) {
        if (PQgetisnull(res, r, c)) {
          row.emplace_back();
        } else if (PQftype(res, c) == kByteaOid) {
          std::size_t n = 0;
          unsigned char* bytes =
              PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(res, r, c)), &n);
          row.emplace_back(std::string(reinterpret_cast<char*>(bytes), n));
          PQfreemem(bytes);
        } else {
          row.emplace_back(
              std::string(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c))));
        }
      }
      result.rows.push_back(std::move(row));
    }
    const char* changed = PQcmdTuples(res);
    // An empty count, from a command that reports none, becomes 0.
    result.changed = *changed != '\0' ? std::atoll(changed) : 0;
    return result;
  }

  void script(const std::string& sql) override {
    reconnect();
    PGresult* res = PQexec(conn_, sql.c_str());
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } clear{res};
    check(res);
  }

  std::string_view beginWriting() const override { return "BEGIN"; }
  // FOR UPDATE SKIP LOCKED passes over rows locked by another transaction instead of waiting for
  // them.
  std::string_view skipLocked() const override { return " FOR UPDATE SKIP LOCKED"; }
  // Any number of the hall's own: only halls take it.
  std::string_view schemaLock() const override { return "SELECT pg_advisory_xact_lock(4711)"; }
  bool alone() const override { return false; }

 private:
  // Only a broken connection is reset, with one attempt. If that also fails, the caller gets
  // DatabaseBusy and may try again later.
  void reconnect() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) throw DatabaseBusy("the database cannot be reached");
  }

  void check(PGresult* res) {
    const auto status = PQresultStatus(res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const std::string message = PQerrorMessage(conn_);
    // SQLSTATE classes 08, 53 and 57 are connection, resource and operator errors. 40001, 40P01
    // and 55P03 are serialisation failure, deadlock and lock not available. 23505 is a unique
    // violation.
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const std::string_view code = state != nullptr ? state : "";
    // The connection, the server's resources, a conflict with another transaction: not this
    // request's fault, and over in a while.
    if (PQstatus(conn_) != CONNECTION_OK || code.starts_with("08") || code.starts_with("53") ||
        code.starts_with("57") || code == "40001" || code == "40P01" || code == "55P03") {
      throw DatabaseBusy("the database: " + message);
    }
    if (code == "23505") throw UniqueViolation("the database: " + message);
    throw std::runtime_error("the database: " + message);
  }

  PGconn* conn_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path) {
  return std::make_unique<Sqlite>(path);
}

std::unique_ptr<Connection> openPostgresql(const std::string& url) {
  return std::make_unique<Postgresql>(url);
}

}  // namespace graviks::hall
