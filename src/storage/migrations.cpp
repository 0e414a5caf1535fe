#include "storage/migrations.h"

#include <algorithm>
#include <string>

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

namespace {

// Applies, in order, each migration of the list above `current`, each in a
// transaction of its own; the first failure stops it and leaves no trace.
Status apply_pending(sql::Connection& conn, std::span<const Migration> list, int64_t current) {
  for (const Migration& m : list) {
    if (m.version <= current) continue;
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

}  // namespace

Status run_migrations(sql::Connection& conn) { return run_migrations(conn, builtin_migrations()); }

Status run_migrations(sql::Connection& conn, std::span<const Migration> list) {
  if (auto r = conn.exec_batch(
          "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
      !r)
    return r;
  auto current = schema_version(conn);
  if (!current) return fail(current.error());

  if (std::none_of(list.begin(), list.end(), [&](const Migration& m) { return m.version > *current; })) return {};

  // Each migration commits on its own, and a new file takes all of them: with
  // the log synced at every commit, the first start spends most of its
  // database time waiting for the disk. Meanwhile commits are written but not
  // synced (the next synced commit takes them along): a crash of the program
  // keeps every one, and a loss of power at worst takes back whole migrations,
  // which the next start then applies again.
  auto synchronous = conn.query_int64("PRAGMA synchronous");
  if (!synchronous) return fail(synchronous.error());
  const int64_t was = synchronous->value_or(2);
  if (auto r = conn.exec_batch("PRAGMA synchronous = " + std::to_string(std::min<int64_t>(was, 1))); !r) return r;
  auto applied_all = apply_pending(conn, list, *current);
  auto restored = conn.exec_batch("PRAGMA synchronous = " + std::to_string(was));
  if (!applied_all) return applied_all;
  return restored;
}

}  // namespace nilora
