// SPDX-License-Identifier: MIT
// One connection to the hall's database, SQLite or PostgreSQL: statements with parameters $1,
// $2, ... bound by position, their rows as text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace graviks::hall {

struct Bytes {
  std::string bytes;
};
using Value = std::variant<std::int64_t, std::string, Bytes>;
using Row = std::vector<std::optional<std::string>>;  // NULL as nothing

struct Result {
  std::vector<Row> rows;
  std::int64_t changed = 0;  // rows inserted, updated or deleted
};

// A statement would have given a second row a value that must be unique.
struct UniqueViolation : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // Runs one statement. Throws DatabaseBusy when the database cannot take it now, UniqueViolation
  // when it would duplicate a unique value, and std::runtime_error for anything else.
  virtual Result run(std::string_view sql, const std::vector<Value>& values = {}) = 0;
  // Runs statements without parameters, separated by semicolons.
  virtual void script(const std::string& sql) = 0;
  // What differs between the two: how a transaction that writes starts, and how a claim skips the
  // rows another hall is claiming.
  virtual std::string_view beginWriting() const = 0;
  virtual std::string_view skipLocked() const = 0;
  // A statement, run first in the schema's steps, that holds off other halls doing the same.
  virtual std::string_view schemaLock() const = 0;
  // Whether this process is the database's only server.
  virtual bool alone() const = 0;
};

std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgresql(const std::string& url);

}  // namespace graviks::hall
