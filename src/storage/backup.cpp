#include "storage/backup.h"

#ifdef _WIN32
#include <windows.h>
#include <stdio.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "lib/text.h"

namespace nilora {
namespace fs = std::filesystem;
namespace {

AppError io_error(const std::error_code& ec) { return AppError::io(ec.message()); }
AppError errno_error() { return AppError::io(std::strerror(errno)); }

bool is_backup_name(const std::string& name) {
  return is_valid_utf8(name) && name.starts_with("quillmate-") && name.ends_with(".sqlite3");
}

#ifdef _WIN32
AppError last_error() { return AppError::io(std::system_category().message(static_cast<int>(GetLastError()))); }

Status flush_to_disk(const fs::path& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_error());
  const bool flushed = FlushFileBuffers(h) != 0;
  const DWORD saved = GetLastError();
  CloseHandle(h);
  if (!flushed) {
    SetLastError(saved);
    return fail(last_error());
  }
  return {};
}

// NTFS journals the rename itself; Windows has no flush of a folder.
void sync_folder(const fs::path&) {}

int remove_file(const fs::path& file) { return ::_wunlink(file.c_str()); }
#else
Status flush_to_disk(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail(errno_error());
  const bool synced = ::fsync(fd) == 0;
  const int saved_errno = errno;
  ::close(fd);
  if (!synced) {
    errno = saved_errno;
    return fail(errno_error());
  }
  return {};
}

// Makes a rename in the folder durable. Best effort: the copy itself is on
// disk already, and a folder that cannot be synced still holds it.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

int remove_file(const fs::path& file) { return ::unlink(file.c_str()); }
#endif

Status run_online_backup(sql::Connection& from, sql::Connection& to) {
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (!backup) return fail(to.error());
  int rc;
  do {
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

Status copy_database_to(sql::Connection& conn, const fs::path& pending, const fs::path& final_path) {
  {
    auto target = sql::Connection::open(pending);
    if (!target) return fail(target.error());
    if (auto r = run_online_backup(conn, *target); !r) return r;
  }  // the second connection is closed here, before the flush
  if (auto r = flush_to_disk(pending); !r) return r;
  std::error_code ec;
  fs::rename(pending, final_path, ec);
  if (ec) return fail(io_error(ec));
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
  std::stable_sort(names.begin(), names.end(),
                   [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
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
  auto backup_lock = db.backup.lock();
  if (!backup_lock) return fail(backup_lock.error());

  const fs::path folder = backups_folder(data_dir);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(io_error(ec));

  {
    auto conn = db.conn.lock();
    if (!conn) return fail(conn.error());
    auto st = (*conn)->prepare("SELECT date('now', 'localtime')");
    if (!st) return fail(st.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return fail(AppError::db("the local day query answered no row"));
    auto day = st->get_text(0);
    if (!day) return fail(day.error());
    st = sql::Statement();

    const fs::path final_path = folder / ("quillmate-" + *day + ".sqlite3");
    if (!fs::exists(fs::symlink_status(final_path, ec))) {
      const fs::path pending = folder / ("quillmate-" + *day + ".pending");
      // Whatever a crashed copy left under the pending name is never reused.
      fs::remove(pending, ec);
      if (auto r = copy_database_to(**conn, pending, final_path); !r) {
        fs::remove(pending, ec);
        return r;
      }
    }
  }
  return rotate_backups(folder);
}

}  // namespace nilora
