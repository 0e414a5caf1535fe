/*
 * Makes one dated copy of the database per local day and deletes the oldest copies beyond the
 * limit. backup_database holds the backup lock throughout, but the connection lock only while it
 * asks for the day and copies, so rotation does not hold up other database work. Each stage of a
 * copy runs only if the one before succeeded, and the final name appears last.
 */
#include "storage/backup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "lib/text.h"
#include "storage/system_files.h"

namespace nilora {
namespace fs = std::filesystem;
namespace {

AppError io_error(const std::error_code& ec) { return AppError::io(ec.message()); }
// Reads errno, so it must be called directly after the failing call, before anything else can
// change it.
AppError errno_error() { return AppError::io(std::strerror(errno)); }

// Names ending in ".pending" do not match, so rotation neither counts nor deletes them. The middle
// part is not checked to be a date.
bool is_backup_name(const std::string& name) {
  return is_valid_utf8(name) && name.starts_with("quillmate-") && name.ends_with(".sqlite3");
}

Status run_online_backup(sql::Connection& from, sql::Connection& to, const std::stop_token& stop) {
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  // SQLite records a failed init on the destination connection, hence the error is read from
  // there.
  if (!backup) return fail(to.error());
  int rc;
  do {
    if (stop.stop_requested()) {
      sqlite3_backup_finish(backup);
      return fail(AppError::io(std::string(kCopyStoppedText)));
    }
    // SQLITE_OK means pages remain: a database of 250 pages answers OK, OK, then SQLITE_DONE. Each
    // way out of the loop must finish the backup object to release it.
    rc = sqlite3_backup_step(backup, 100);
  } while (rc == SQLITE_OK);
  sqlite3_backup_finish(backup);
  if (rc == SQLITE_DONE) return {};
  // Busy or locked ends the copy at once: no retry, no sleep.
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return fail(AppError::db(sqlite3_errstr(rc)));
  return fail(to.error());
}

}  // namespace

fs::path backups_folder(const fs::path& data_dir) { return data_dir / "backups"; }

Status copy_database_file(sql::Connection& conn, const fs::path& pending, std::stop_token stop) {
  {
    auto target = sql::Connection::open(pending);
    if (!target) return fail(target.error());
    if (auto r = run_online_backup(conn, *target, stop); !r) return r;
  }  // the second connection is closed here, before the flush
  return flush_to_disk(pending);
}

Status copy_database_to(sql::Connection& conn, const fs::path& pending, const fs::path& final_path,
                        std::stop_token stop) {
  if (auto r = copy_database_file(conn, pending, std::move(stop)); !r) return r;
  std::error_code ec;
  fs::rename(pending, final_path, ec);
  if (ec) return fail(io_error(ec));
  // The new name is an entry in the folder, which flushing the file itself does not cover.
  sync_folder(final_path.parent_path());
  return {};
}

Status rotate_backups(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(io_error(ec));
  std::vector<fs::path> names;
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) return fail(io_error(ec));
    if (is_backup_name(it->path().filename().string())) names.push_back(it->path());
  }
  // With year, month and day in the name, text order is age order: 2024-09-30 sorts before
  // 2024-10-01.
  std::stable_sort(names.begin(), names.end(),
                   [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  // Also protects the unsigned subtraction below, which would wrap for five names. Nine names give
  // an excess of two, so indexes 0 and 1 are deleted.
  if (names.size() <= kBackupsKept) return {};
  const size_t excess = names.size() - kBackupsKept;
  for (size_t i = 0; i < excess; ++i) {
    // Files only: a folder under a backup name fails here and stops the
    // rotation, leaving the names after it.
    if (remove_file(names[i]) != 0) return fail(errno_error());
  }
  return {};
}

Status backup_database(Db& db, const fs::path& data_dir) {
  // A second caller waits here, then finds today's copy in place and makes no other.
  auto backup_lock = db.backup.lock();
  if (!backup_lock) return fail(backup_lock.error());

  const fs::path folder = backups_folder(data_dir);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(io_error(ec));

  {
    auto conn = db.file.lock_and_check();
    if (!conn) return fail(conn.error());
    auto st = (*conn)->prepare("SELECT date('now', 'localtime')");
    if (!st) return fail(st.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return fail(AppError::db("the local day query answered no row"));
    auto day = st->get_text(0);
    if (!day) return fail(day.error());
    // The query was stepped once, not to its end; replacing the statement lets go of it before the
    // connection is copied.
    st = sql::Statement();

    const fs::path final_path = folder / ("quillmate-" + *day + ".sqlite3");
    // Looks at the entry itself without following links, so even a link with no target counts as
    // today's copy.
    if (!fs::exists(fs::symlink_status(final_path, ec))) {
      const fs::path pending = folder / ("quillmate-" + *day + ".pending");
      // Whatever a crashed copy left under the pending name is never reused.
      fs::remove(pending, ec);
      if (auto r = copy_database_to(**conn, pending, final_path, db.ending.get_token()); !r) {
        // Returning here also skips the rotation, so a failed copy never costs an older backup.
        fs::remove(pending, ec);
        return r;
      }
    }
  }
  // Runs even when today's copy already existed, so a rotation that failed earlier gets another
  // try.
  return rotate_backups(folder);
}

}  // namespace nilora
