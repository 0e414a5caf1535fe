#pragma once
// A thin RAII layer over the SQLite C interface. Every failure comes back as
// AppError::Db carrying SQLite's own message, so callers only pass it on.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib/error.h"

namespace nilora::sql {

class Connection;

// One prepared statement. Columns are read by index from 0, parameters bound
// by index from 1 (SQLite's own numbering).
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& o) noexcept : stmt_(std::exchange(o.stmt_, nullptr)), db_(o.db_) {}
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind(int index, std::nullptr_t);
  Status bind(int index, int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, uint32_t value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  Status bind(int index, double value);
  Status bind(int index, std::string_view value);
  Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  template <class T>
  Status bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, nullptr);
    return bind(index, *value);
  }

  // Binds ?1, ?2, ... in order.
  template <class... A>
  Status bind_all(const A&... values) {
    int index = 0;
    Status result;
    ((result = result ? bind(++index, values) : result), ...);
    return result;
  }

  // true: a row is ready to read; false: the statement is done.
  Result<bool> step();
  // Steps until done; answers the rows changed by the statement.
  Result<int64_t> run();
  Status reset();

  int column_count() const;
  std::string column_name(int col) const;
  bool is_null(int col) const;
  int column_type(int col) const;  // SQLITE_INTEGER, SQLITE_TEXT, ...

  // Loose readers: SQLite's own conversions, NULL reads as 0 / "".
  int64_t int64(int col) const;
  double real(int col) const;
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;
  std::optional<int64_t> opt_int64(int col) const;

  // Strict readers: a stored value of another type is a database error.
  Result<int64_t> get_int64(int col) const;
  Result<std::string> get_text(int col) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* s, sqlite3* db) : stmt_(s), db_(db) {}
  AppError error() const;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

// The one connection. Opened without SQLite's own mutex: the Db lock
// serialises every use.
class Connection {
 public:
  Connection() = default;
  Connection(Connection&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Read-write, created when missing, multi-thread mode.
  static Result<Connection> open(const std::filesystem::path& file);
  // A private in-memory database (tests, benchmarks).
  static Result<Connection> open_memory();

  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // Runs a text of several statements one after the other.
  Status exec_batch(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);

  // Prepares one statement, binds the values as ?1, ?2, ... and runs it to the
  // end; answers the number of changed rows.
  template <class... A>
  Result<int64_t> execute(std::string_view sql, const A&... values) {
    auto st = prepare(sql);
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(values...); !b) return fail(b.error());
    return st->run();
  }

  // One integer from the first column of the first row; nullopt when there is
  // no row. A NULL or non-integer value is a database error.
  template <class... A>
  Result<std::optional<int64_t>> query_int64(std::string_view sql, const A&... values) {
    auto st = prepare(sql);
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(values...); !b) return fail(b.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<int64_t>{};
    auto v = st->get_int64(0);
    if (!v) return fail(v.error());
    return std::optional<int64_t>{*v};
  }

  // True while an explicit transaction is open.
  bool in_transaction() const;
  int64_t changes() const;

  // SQLite's description of the last failure on this connection.
  AppError error() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// Opens a transaction and rolls it back unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn, std::string_view how = "BEGIN DEFERRED");
  Transaction(Transaction&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(Connection* c) : conn_(c) {}
  Connection* conn_;
};

}  // namespace nilora::sql
