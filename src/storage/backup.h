#pragma once
// Daily backups: complete copies of the database in the folder "backups" of
// the data folder, named "quillmate-YYYY-MM-DD.sqlite3" after the local day.
// A copy is written under a ".pending" name, forced to disk and only then
// renamed, so a crash never leaves a half-written file under a backup name.
// The seven names that sort last are kept.

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "lib/error.h"
#include "storage/app_state.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr size_t kBackupsKept = 7;

std::filesystem::path backups_folder(const std::filesystem::path& data_dir);

// What a copy stopped on the way out answers (a file error).
inline constexpr std::string_view kCopyStoppedText = "the copy was stopped as the program ends";

// Makes today's copy unless it exists, then rotates. Takes Db::backup, then
// Db::file for the copy only. The copy holds the connection for its whole
// run, so the way out stops it (Db::ending) between two steps of 100 pages:
// the unfinished copy is dropped, and nothing is renamed.
Status backup_database(Db& db, const std::filesystem::path& data_dir);

// Copies the connection's main database to `pending` with the online backup
// interface, 100 pages a step, and flushes it to disk. A stop asked for
// between two steps ends the copy with kCopyStoppedText; the caller removes
// `pending`.
Status copy_database_file(sql::Connection& conn, const std::filesystem::path& pending, std::stop_token stop = {});

// copy_database_file, then renames `pending` to `final_path`.
Status copy_database_to(sql::Connection& conn, const std::filesystem::path& pending,
                        const std::filesystem::path& final_path, std::stop_token stop = {});

// Deletes the oldest backup names until seven remain. The first deletion that
// fails ends the rotation with its file error.
Status rotate_backups(const std::filesystem::path& folder);

}  // namespace nilora
