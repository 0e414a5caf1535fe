#pragma once
// The numbered schema migrations built into the program (migrations/*.sql,
// embedded at build time) and their runner.

#include <cstdint>
#include <span>
#include <string_view>

#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

struct Migration {
  int64_t version;
  std::string_view sql;
};

// Every migration, in ascending order of version.
std::span<const Migration> builtin_migrations();

// The newest version a file reaches.
int64_t latest_schema_version();

// Brings the file up to the newest version: each missing migration in its own
// transaction, recorded in schema_migrations. Stops at the first failure,
// leaving the failed migration without a trace.
Status run_migrations(sql::Connection& conn);
// The same with a given list (tests build older files with a prefix of it).
Status run_migrations(sql::Connection& conn, std::span<const Migration> list);

// The highest applied version, 0 for a new file.
Result<int64_t> schema_version(sql::Connection& conn);

}  // namespace nilora
