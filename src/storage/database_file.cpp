#include "storage/database_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "storage/backup.h"
#include "storage/database.h"
#include "storage/folder_lock.h"
#include "storage/system_files.h"

namespace nilora {

namespace {

std::filesystem::path with_suffix(std::filesystem::path file, std::string_view suffix) {
  file += std::string(suffix);
  return file;
}

// The log and index SQLite keeps beside a database file, by name.
void remove_log_and_index(const std::filesystem::path& file) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(with_suffix(file, suffix), ec);
}

// Puts `from` at `to` only where nothing is at `to`: a hard link fails on any
// name there, where a rename would replace it. Where the file system has no
// hard links, a rename after one more look.
Status place_where_free(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_hard_link(from, to, ec);
  if (!ec) {
    std::filesystem::remove(from, ec);
    return {};
  }
  if (ec == std::errc::file_exists) return fail(AppError::io(ec.message()));
  // Not found is reported in `ec` too; any other answer is something there,
  // or a path that cannot be looked at.
  if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found)
    return fail(AppError::io((ec ? ec : std::make_error_code(std::errc::file_exists)).message()));
  std::filesystem::rename(from, to, ec);
  if (ec) return fail(AppError::io(ec.message()));
  return {};
}

// Closes `conn` without touching its log's and index's names, which may now
// belong to another database at its path: its log is folded into its own file
// and emptied through its own handle (SQLite's checkpoint on close skips a
// file that was moved, and would leave the log's frames to be read into
// whatever database is at the path next), and both names stay.
void close_leaving_names(sql::Connection& conn) {
  if (!conn.handle()) return;
  if (auto r = conn.exec_batch("PRAGMA wal_checkpoint(TRUNCATE)"); !r)
    std::fprintf(stderr, "the log of the replaced database file could not be emptied: %s\n", r.error().message().c_str());
  int persist = 1;
  (void)sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  conn = sql::Connection();
}

}  // namespace

void DatabaseLock::watch(std::filesystem::path file, FolderLock* folder_lock) {
  auto held = Guarded::lock();
  if (!held) return;
  if (!identity_of(file, device_, inode_)) return;
  file_ = std::move(file);
  folder_lock_ = folder_lock;
}

DatabaseLock::AtPath DatabaseLock::at_path() const {
  dev_t device = 0;
  ino_t inode = 0;
  if (!identity_of(file_, device, inode)) return AtPath::nothing;
  return device == device_ && inode == inode_ ? AtPath::open_file : AtPath::other;
}

Status DatabaseLock::write_back(sql::Connection& conn, bool& kept_copy) {
  const std::filesystem::path kept = with_suffix(file_, kKeptSuffix);
  const std::filesystem::path writing = with_suffix(file_, ".writing");
  std::error_code ec;
  // The whole folder may have gone with it.
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::remove(writing, ec);
  // A whole copy under the kept name first: whatever fails after, that is
  // where the data is.
  if (auto r = copy_database_to(conn, writing, kept); !r) {
    std::filesystem::remove(writing, ec);
    return r;
  }
  kept_copy = true;
  if (auto r = place_where_free(kept, file_); !r) return r;
  kept_copy = false;
  // Closing the old connection folds its log into the file it has open and
  // removes its log and index by name; whatever of them is left belongs to
  // that file, and would be read into the new one.
  conn = sql::Connection();
  remove_log_and_index(file_);
  auto fresh = sql::Connection::open(file_);
  if (!fresh) return fail(fresh.error());
  if (auto r = apply_connection_settings(*fresh); !r) return r;
  if (!identity_of(file_, device_, inode_)) return fail(AppError::io(std::strerror(errno)));
  conn = std::move(*fresh);
  return {};
}

void DatabaseLock::keep_aside(sql::Connection& conn) {
  const std::filesystem::path kept = with_suffix(file_, kKeptSuffix);
  const std::filesystem::path writing = with_suffix(file_, ".writing");
  std::error_code ec;
  std::filesystem::remove(writing, ec);
  auto copied = copy_database_to(conn, writing, kept);
  if (!copied) std::filesystem::remove(writing, ec);
  close_leaving_names(conn);
  const char* what = std::filesystem::is_directory(file_, ec) ? "a folder" : "another file";
  if (copied) {
    std::fprintf(stderr,
                 "the database file %s was replaced by %s while the program ran; that is left as it is, and this "
                 "run's database is kept in %s\n",
                 file_.string().c_str(), what, kept.string().c_str());
  } else {
    std::fprintf(stderr,
                 "the database file %s was replaced by %s while the program ran; that is left as it is, and this "
                 "run's database could not be kept beside it: %s\n",
                 file_.string().c_str(), what, copied.error().message().c_str());
  }
  refuse_from_now(kDatabaseReplacedText);
}

void DatabaseLock::keep_folder() {
  if (!folder_lock_) return;
  auto kept = folder_lock_->keep();
  if (!kept) {
    std::fprintf(stderr, "the lock of the data folder %s could not be taken again: %s\n",
                 file_.parent_path().string().c_str(), kept.error().message().c_str());
  } else if (!*kept) {
    std::fprintf(stderr, "the lock of the data folder %s went away and another process took it\n",
                 file_.parent_path().string().c_str());
    refuse_from_now(kFolderTakenText);
  }
}

void DatabaseLock::refuse_from_now(std::string_view text) { refusal_ = text; }

Result<Held<sql::Connection>> DatabaseLock::lock() {
  auto held = Guarded::lock();
  if (!held || file_.empty()) return held;
  if (!refusal_.empty()) return fail(AppError::invalid(refusal_));
  switch (at_path()) {
    case AtPath::open_file:
      break;
    case AtPath::nothing: {
      bool kept_copy = false;
      if (auto r = write_back(**held, kept_copy); !r) {
        const std::filesystem::path kept = with_suffix(file_, kKeptSuffix);
        if (kept_copy) {
          close_leaving_names(**held);
          std::fprintf(stderr,
                       "the database file %s was deleted or moved away and could not be written back: %s; this "
                       "run's database is kept in %s\n",
                       file_.string().c_str(), r.error().message().c_str(), kept.string().c_str());
        } else {
          std::fprintf(stderr, "the database file %s was deleted or moved away and could not be written back: %s\n",
                       file_.string().c_str(), r.error().message().c_str());
        }
        refuse_from_now(kDatabaseLostText);
        return fail(AppError::invalid(refusal_));
      }
      std::fprintf(stderr, "the database file %s was deleted or moved away; written back from the open connection\n",
                   file_.string().c_str());
      break;
    }
    case AtPath::other:
      keep_aside(**held);
      return fail(AppError::invalid(refusal_));
  }
  keep_folder();
  if (!refusal_.empty()) return fail(AppError::invalid(refusal_));
  return held;
}

void take_kept_database(const std::filesystem::path& file) {
  const std::filesystem::path kept = with_suffix(file, kKeptSuffix);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(kept, ec)) return;
  const auto there = std::filesystem::symlink_status(file, ec).type();
  if (there != std::filesystem::file_type::not_found) {
    // Put in place already, before the kept name could be let go.
    if (std::filesystem::equivalent(file, kept, ec)) {
      std::filesystem::remove(kept, ec);
      return;
    }
    std::fprintf(stderr, "a database kept by an earlier run is in %s; %s is used as it is\n", kept.string().c_str(),
                 file.string().c_str());
    return;
  }
  // A log or index left at the free path belongs to a file that is gone.
  remove_log_and_index(file);
  if (auto r = place_where_free(kept, file); !r) {
    std::fprintf(stderr, "the database kept by an earlier run in %s could not be put in place at %s: %s\n",
                 kept.string().c_str(), file.string().c_str(), r.error().message().c_str());
    return;
  }
  std::fprintf(stderr, "the database kept by an earlier run in %s was put in place at %s\n", kept.string().c_str(),
               file.string().c_str());
}

}  // namespace nilora
