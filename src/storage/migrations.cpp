#include "storage/migrations.h"

namespace nilora {

int64_t latest_schema_version() {
  auto all = builtin_migrations();
  return all.empty() ? 0 : all.back().version;
}

Result<int64_t> schema_version(sql::Connection& conn) {
  auto v = conn.query_int64("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  if (!v) return fail(v.error());
  return v->value_or(0);
}

Status run_migrations(sql::Connection& conn) { return run_migrations(conn, builtin_migrations()); }

Status run_migrations(sql::Connection& conn, std::span<const Migration> list) {
  if (auto r = conn.exec_batch(
          "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
      !r)
    return r;
  auto current = schema_version(conn);
  if (!current) return fail(current.error());

  for (const Migration& m : list) {
    if (m.version <= *current) continue;
    auto applied = [&]() -> Status {
      if (auto r = conn.exec_batch("BEGIN DEFERRED"); !r) return r;
      if (auto r = conn.exec_batch(m.sql); !r) return r;
      if (auto r = conn.execute(
              "INSERT INTO schema_migrations (version, applied_at) VALUES (?1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
              m.version);
          !r)
        return fail(r.error());
      return conn.exec_batch("COMMIT");
    }();
    if (!applied) {
      if (conn.in_transaction()) (void)conn.exec_batch("ROLLBACK");
      return applied;
    }
  }
  return {};
}

}  // namespace nilora
