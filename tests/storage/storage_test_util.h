/*
 * Opens an in-memory database at a chosen schema stage and runs SQL on it, turning unexpected
 * errors into gtest failures that carry the SQL and the message. exec_error() is the exception: it
 * hands the error back as text for tests that expect one.
 */
#pragma once
// Small helpers for the storage tests: a migrated in-memory database and
// one-line queries.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "storage/migrations.h"
#include "storage/sqlite.h"

namespace nilora::testing_db {

// Applies the first `migrations` built-in migrations, capped at the full list, so a test can stop
// at an older schema, add rows and go on from there.
inline sql::Connection open_at(size_t migrations) {
  auto conn = sql::Connection::open_memory();
  EXPECT_TRUE(conn);
  EXPECT_TRUE(conn->exec_batch("PRAGMA foreign_keys = 1"));
  auto all = builtin_migrations();
  auto r = run_migrations(*conn, all.first(std::min(migrations, all.size())));
  EXPECT_TRUE(r) << (r ? "" : r.error().message());
  return std::move(*conn);
}

inline sql::Connection open_latest() { return open_at(builtin_migrations().size()); }

inline void exec(sql::Connection& c, const std::string& sql) {
  auto r = c.exec_batch(sql);
  ASSERT_TRUE(r) << sql << ": " << (r ? "" : r.error().message());
}

// An empty text means the statement succeeded.
inline std::string exec_error(sql::Connection& c, const std::string& sql) {
  auto r = c.exec_batch(sql);
  return r ? std::string() : r.error().message();
}

// Every row of a query, each row's columns joined by '|' (NULL as "NULL").
inline std::vector<std::string> rows(sql::Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  auto st = c.prepare(sql);
  EXPECT_TRUE(st) << sql << ": " << (st ? "" : st.error().message());
  if (!st) return out;
  for (;;) {
    auto r = st->step();
    EXPECT_TRUE(r);
    // Ends on an error as well as after the last row; the rows read so far are still returned.
    if (!r || !*r) break;
    std::string line;
    for (int i = 0; i < st->column_count(); ++i) {
      if (i) line += '|';
      line += st->is_null(i) ? "NULL" : st->text(i);
    }
    out.push_back(line);
  }
  return out;
}

inline std::string one(sql::Connection& c, const std::string& sql) {
  auto r = rows(c, sql);
  return r.empty() ? "<no row>" : r.front();
}

}  // namespace nilora::testing_db
