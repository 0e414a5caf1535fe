#pragma once
// Opening the one database file with the connection settings every start uses.

#include <filesystem>
#include <string_view>

#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr std::string_view kDatabaseFileName = "quillmate.sqlite3";
// The busy timeout the connection settings give ("PRAGMA busy_timeout = 2000").
inline constexpr int kBusyTimeoutMs = 2000;

// Sets write-ahead logging (run as a query that must yield a row), then
// foreign_keys, busy_timeout 2000 ms and secure_delete, each its own statement.
Status apply_connection_settings(sql::Connection& conn);

// Opens "quillmate.sqlite3" in `data_dir` (created when missing) and applies
// the connection settings. Does not migrate.
Result<sql::Connection> open_database(const std::filesystem::path& data_dir);

// SQLite's quick check of the whole file: a damaged database answers the
// database error "database disk image is malformed" (or the failure the
// check met), a sound one nothing.
Status check_database(sql::Connection& conn);

}  // namespace nilora
