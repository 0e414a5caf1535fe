#pragma once
// Opening the one database file with the connection settings every start uses.

#include <filesystem>
#include <string_view>

#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr std::string_view kDatabaseFileName = "quillmate.sqlite3";

// Sets write-ahead logging (run as a query that must yield a row), then
// foreign_keys, busy_timeout 2000 ms and secure_delete, each its own statement.
Status apply_connection_settings(sql::Connection& conn);

// Opens "quillmate.sqlite3" in `data_dir` (created when missing) and applies
// the connection settings. Does not migrate.
Result<sql::Connection> open_database(const std::filesystem::path& data_dir);

}  // namespace nilora
