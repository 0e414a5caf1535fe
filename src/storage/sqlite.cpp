#include "storage/sqlite.h"

#include <cerrno>

#include "storage/sqlite_memory.h"

namespace nilora::sql {

namespace {

// SQLite answers a write the file system refused for want of space with its
// own "database or disk is full" only where it grows the database itself;
// creating or growing the write-ahead log and its index on a full disk it
// reports as a general I/O failure. The system's reason tells them apart, so
// the user reads that the disk is full, not that it failed.
const char* describe(sqlite3* db) {
  if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC)
    return sqlite3_errstr(SQLITE_FULL);
  return sqlite3_errmsg(db);
}

AppError db_error(sqlite3* db, int rc) {
  if (db) return AppError::db(describe(db));
  return AppError::db(sqlite3_errstr(rc));
}

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "integer";
    case SQLITE_FLOAT: return "real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "blob";
    case SQLITE_NULL: return "null";
  }
  return "unknown";
}

}  // namespace

// ---- Statement

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(o.stmt_, nullptr);
    db_ = o.db_;
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

AppError Statement::error() const { return AppError::db(describe(db_)); }

Status Statement::bind(int index, std::nullptr_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return fail(error());
  return {};
}

Status Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return fail(error());
  return {};
}

Status Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) return fail(error());
  return {};
}

Status Statement::bind(int index, std::string_view value) {
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    return fail(error());
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(error());
}

Result<int64_t> Statement::run() {
  for (;;) {
    auto r = step();
    if (!r) return fail(r.error());
    if (!*r) break;
  }
  return static_cast<int64_t>(sqlite3_changes64(db_));
}

Status Statement::reset() {
  sqlite3_clear_bindings(stmt_);
  if (sqlite3_reset(stmt_) != SQLITE_OK) return fail(error());
  return {};
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int col) const {
  const char* n = sqlite3_column_name(stmt_, col);
  return n ? n : "";
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int Statement::column_type(int col) const { return sqlite3_column_type(stmt_, col); }

int64_t Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::text(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::optional<int64_t> Statement::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

Result<int64_t> Statement::get_int64(int col) const {
  int t = column_type(col);
  if (t != SQLITE_INTEGER)
    return fail(AppError::db("invalid column type " + std::string(type_name(t)) + " at index " +
                             std::to_string(col) + ", expected integer"));
  return int64(col);
}

Result<std::string> Statement::get_text(int col) const {
  int t = column_type(col);
  if (t != SQLITE_TEXT)
    return fail(AppError::db("invalid column type " + std::string(type_name(t)) + " at index " +
                             std::to_string(col) + ", expected text"));
  return text(col);
}

// ---- Connection

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(o.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

namespace {
// SQLite keeps process-wide statistics of its memory unless told otherwise,
// and then every allocation and free takes one global mutex to count itself;
// the program never reads those figures. Schema changes allocate a great deal
// (each ALTER TABLE parses the whole schema again), so the counting alone is
// a good share of a new file's first migrations. The switch is only honoured
// before the library initialises, which the first open does; if something in
// the process opened a database earlier, the answer is SQLITE_MISUSE and the
// statistics simply stay on, which changes nothing but the speed. The same
// holds for the allocator that keeps the blocks SQLite frees for its next
// requests (see sqlite_memory.h).
void configure_library_once() {
  [[maybe_unused]] static const bool configured = [] {
    const bool statistics_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    return memory::install() && statistics_off;
  }();
}

Result<Connection> open_with(const char* name, int flags, auto make) {
  configure_library_once();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name, &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    AppError e = db_error(db, rc);
    if (db) sqlite3_close_v2(db);
    return fail(std::move(e));
  }
  sqlite3_extended_result_codes(db, 1);
  return make(db);
}
}  // namespace

Result<Connection> Connection::open(const std::filesystem::path& file) {
  std::string name = file.string();
  return open_with(name.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                   [](sqlite3* db) { return Connection(db); });
}

Result<Connection> Connection::open_memory() {
  return open_with(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                   [](sqlite3* db) { return Connection(db); });
}

AppError Connection::error() const { return AppError::db(db_ ? describe(db_) : "no open database"); }

Status Connection::exec_batch(std::string_view sql) {
  if (!db_) return fail(error());
  // Walks the text statement by statement so that a text without a final
  // terminator, or with trailing comments, runs as written.
  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  while (p < end) {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(end - p), &st, &tail);
    if (rc != SQLITE_OK) return fail(error());
    if (!st) break;  // only whitespace or comments left
    Statement s(st, db_);
    for (;;) {
      auto r = s.step();
      if (!r) return fail(r.error());
      if (!*r) break;
    }
    p = tail;
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  if (!db_) return fail(error());
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr);
  if (rc != SQLITE_OK) return fail(error());
  if (!st) return fail(AppError::db("empty statement"));
  return Statement(st, db_);
}

bool Connection::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

int64_t Connection::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

// ---- Transaction

Result<Transaction> Transaction::begin(Connection& conn, std::string_view how) {
  if (auto r = conn.exec_batch(how); !r) return fail(r.error());
  return Transaction(&conn);
}

Transaction::~Transaction() {
  if (conn_ && conn_->in_transaction()) (void)conn_->exec_batch("ROLLBACK");
}

Status Transaction::commit() {
  if (!conn_) return fail(AppError::db("no transaction"));
  auto r = conn_->exec_batch("COMMIT");
  if (!r) return r;
  conn_ = nullptr;
  return {};
}

}  // namespace nilora::sql
