#include "storage/database.h"

namespace nilora {

Status apply_connection_settings(sql::Connection& conn) {
  {
    auto st = conn.prepare("PRAGMA journal_mode = WAL");
    if (!st) return fail(st.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return fail(AppError::db("journal_mode answered no row"));
  }
  for (std::string_view pragma : {"PRAGMA foreign_keys = 1", "PRAGMA busy_timeout = 2000", "PRAGMA secure_delete = 1"}) {
    // busy_timeout answers a row; run every statement to its end.
    auto st = conn.prepare(pragma);
    if (!st) return fail(st.error());
    if (auto r = st->run(); !r) return fail(r.error());
  }
  // A page cache of up to 32 MiB instead of SQLite's 2 MiB: a notes search
  // or a sort reads every note, and a store of several thousand notes would
  // otherwise be read from the file again on every keystroke.
  if (auto r = conn.execute("PRAGMA cache_size = -32768"); !r) return fail(r.error());
  return {};
}

Status check_database(sql::Connection& conn) {
  auto st = conn.prepare("PRAGMA quick_check");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row || st->text(0) != "ok") return fail(AppError::db(sqlite3_errstr(SQLITE_CORRUPT)));
  return {};
}

Result<sql::Connection> open_database(const std::filesystem::path& data_dir) {
  auto conn = sql::Connection::open(data_dir / kDatabaseFileName);
  if (!conn) return fail(conn.error());
  if (auto r = apply_connection_settings(*conn); !r) return fail(r.error());
  return std::move(*conn);
}

}  // namespace nilora
