#include "storage/database_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "storage/backup.h"
#include "storage/database.h"
#include "storage/folder_lock.h"

namespace nilora {

namespace fs = std::filesystem;

namespace {

fs::path with_suffix(fs::path file, std::string_view suffix) {
  file += std::string(suffix);
  return file;
}

// The log and index SQLite keeps beside a database file, by name.
void remove_log_and_index(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(with_suffix(file, suffix), ec);
}

// Puts `from` at `to` only where nothing is at `to`: a hard link fails on any
// name there, where a rename would replace it. Where the file system has no
// hard links, a rename after one more look.
Status place_where_free(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (!ec) {
    fs::remove(from, ec);
    return {};
  }
  if (ec == std::errc::file_exists) return fail(AppError::io(ec.message()));
  // Not found is reported in `ec` too; any other answer is something there,
  // or a path that cannot be looked at.
  if (fs::symlink_status(to, ec).type() != fs::file_type::not_found)
    return fail(AppError::io((ec ? ec : std::make_error_code(std::errc::file_exists)).message()));
  fs::rename(from, to, ec);
  if (ec) return fail(AppError::io(ec.message()));
  return {};
}

bool is_taken(const AppError& e) { return e.detail() == std::make_error_code(std::errc::file_exists).message(); }

// Names beside `file` that start with `file`'s name and `suffix`, each with
// its number: 1 for the bare suffix, N for "-N".
std::vector<std::pair<unsigned, fs::path>> numbered(const fs::path& file, std::string_view suffix) {
  const std::string stem = file.filename().string() + std::string(suffix);
  std::vector<std::pair<unsigned, fs::path>> found;
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(stem)) continue;
    const std::string_view rest = std::string_view(name).substr(stem.size());
    unsigned n = 1;
    if (!rest.empty()) {
      if (rest.size() < 2 || rest[0] != '-') continue;
      const auto [end_at, err] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), n);
      if (err != std::errc() || end_at != rest.data() + rest.size() || n < 2) continue;
    }
    found.emplace_back(n, it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

fs::path numbered_name(const fs::path& file, std::string_view suffix, unsigned n) {
  fs::path name = with_suffix(file, suffix);
  if (n > 1) name += "-" + std::to_string(n);
  return name;
}

// Puts `from` under the first name after every one of `file` + `suffix`
// there now, never over one; answers that name.
Result<fs::path> place_under_new_name(const fs::path& from, const fs::path& file, std::string_view suffix) {
  const auto there = numbered(file, suffix);
  unsigned n = there.empty() ? 1 : there.back().first + 1;
  for (int tries = 0;; ++tries, ++n) {
    const fs::path name = numbered_name(file, suffix, n);
    auto placed = place_where_free(from, name);
    if (placed) return name;
    if (!is_taken(placed.error()) || tries >= 100) return fail(placed.error());
  }
}

// A whole copy of the connection's database beside `file`, under a kept
// name of its own.
Result<fs::path> keep_copy(sql::Connection& conn, const fs::path& file) {
  const fs::path writing = with_suffix(file, ".writing");
  std::error_code ec;
  fs::remove(writing, ec);
  auto copied = copy_database_file(conn, writing);
  auto kept = copied ? place_under_new_name(writing, file, kKeptSuffix) : Result<fs::path>(fail(copied.error()));
  if (!kept) fs::remove(writing, ec);
  return kept;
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

// Closes `conn`, whose file now holds what another program wrote over it:
// nothing of the log goes into it, and both names stay.
void close_without_folding(sql::Connection& conn) {
  if (!conn.handle()) return;
  (void)sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  int persist = 1;
  (void)sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  conn = sql::Connection();
}

// The first 100 bytes of the connection's file, read through SQLite's own
// handle (a second descriptor of the file, once closed, would drop SQLite's
// locks on it); empty when they cannot be read.
std::string header_of(sqlite3* db) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods) return {};
  std::string header(100, '\0');
  const int rc = f->pMethods->xRead(f, header.data(), static_cast<int>(header.size()), 0);
  // A short read fills the rest with zeros: a file cut short reads as such.
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return {};
  return header;
}

// The log's owner note: "DEVICE INODE".
void note_log_owner(const fs::path& file, const FileState& state) {
  std::ofstream out(with_suffix(file, kLogOwnerSuffix), std::ios::trunc);
  out << state.device << ' ' << state.inode << '\n';
}

std::optional<std::pair<dev_t, ino_t>> log_owner(const fs::path& file) {
  std::ifstream in(with_suffix(file, kLogOwnerSuffix));
  unsigned long long device = 0, inode = 0;
  if (!(in >> device >> inode)) return std::nullopt;
  return std::pair{static_cast<dev_t>(device), static_cast<ino_t>(inode)};
}

// A log left beside `file` by a run whose file was not this one: its pages
// would be read into this file. It goes under a name of its own; the index,
// which only mirrors the log, goes.
void set_aside_foreign_log(const fs::path& file) {
  const fs::path log = with_suffix(file, "-wal");
  std::error_code ec;
  const auto size = fs::file_size(log, ec);
  if (ec || size == 0) return;
  const auto owner = log_owner(file);
  const auto now = state_of(file);
  if (!owner || !now || (owner->first == now->device && owner->second == now->inode)) return;
  auto aside = place_under_new_name(log, log, kLogAsideSuffix);
  if (!aside) {
    std::fprintf(stderr, "the log beside %s belongs to another database file and could not be set aside: %s\n",
                 file.string().c_str(), aside.error().message().c_str());
    return;
  }
  fs::remove(with_suffix(file, "-shm"), ec);
  std::fprintf(stderr, "the log beside %s belongs to another database file; it was set aside in %s\n",
               file.string().c_str(), aside->string().c_str());
}

}  // namespace

void DatabaseLock::watch(fs::path file, FolderLock* folder_lock) {
  {
    auto held = Guarded::lock();
    if (!held) return;
    const auto state = state_of(file);
    if (!state) return;
    own_ = *state;
    file_ = std::move(file);
    folder_lock_ = folder_lock;
    follow(**held);
  }
  // A change is seen as it happens: the take below makes the checks.
  const fs::path folder = file_.parent_path();
  watcher_.start(folder, file_.filename().string(), [this] { (void)lock_and_check(); });
}

void DatabaseLock::follow(sql::Connection& conn) {
  sqlite3_wal_hook(conn.handle(), &DatabaseLock::after_commit, this);
  // What the setup wrote before the hook may still be in the log.
  (void)sqlite3_wal_checkpoint_v2(conn.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  note_own_write(conn.handle());
  log_ = state_of(with_suffix(file_, "-wal"));
  index_ = state_of(with_suffix(file_, "-shm"));
  note_log_owner(file_, own_);
}

int DatabaseLock::after_commit(void* self, sqlite3* db, const char* name, int) {
  // The log is emptied into the file at once, without waiting for a reader
  // of another process (the next commit empties it then).
  sqlite3_busy_timeout(db, 0);
  (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  static_cast<DatabaseLock*>(self)->note_own_write(db);
  return SQLITE_OK;
}

void DatabaseLock::note_own_write(sqlite3* db) {
  // Only the program's own file: another one at the path is seen at the next take.
  if (const auto state = state_of(file_); state && state->same_file(own_)) own_ = *state;
  header_ = header_of(db);
}

DatabaseLock::AtPath DatabaseLock::at_path(sql::Connection& conn) const {
  const auto state = state_of(file_);
  if (!state) return AtPath::nothing;
  if (!state->same_file(own_)) return AtPath::other;
  if (*state != own_ || header_of(conn.handle()) != header_) return AtPath::written_over;
  return AtPath::open_file;
}

Status DatabaseLock::write_back(sql::Connection& conn, std::optional<fs::path>& kept) {
  std::error_code ec;
  // The whole folder may have gone with it.
  fs::create_directories(file_.parent_path(), ec);
  // A whole copy under a kept name first: whatever fails after, that is
  // where the data is.
  auto copy = keep_copy(conn, file_);
  if (!copy) return fail(copy.error());
  kept = *copy;
  if (auto r = place_where_free(*kept, file_); !r) return r;
  kept.reset();
  // Closing the old connection folds its log into the file it has open and
  // removes its log and index by name; whatever of them is left belongs to
  // that file, and would be read into the new one.
  conn = sql::Connection();
  remove_log_and_index(file_);
  auto fresh = sql::Connection::open(file_);
  if (!fresh) return fail(fresh.error());
  if (auto r = apply_connection_settings(*fresh); !r) return r;
  const auto state = state_of(file_);
  if (!state) return fail(AppError::io(std::strerror(errno)));
  own_ = *state;
  conn = std::move(*fresh);
  follow(conn);
  return {};
}

void DatabaseLock::take_log_away() {
  const fs::path log = with_suffix(file_, "-wal");
  const fs::path index = with_suffix(file_, "-shm");
  const auto log_now = state_of(log);
  const auto index_now = state_of(index);
  const bool own_log = log_now && log_ && log_now->same_file(*log_);
  const bool own_index = index_now && index_ && index_now->same_file(*index_);
  if ((!own_log && !own_index) || locked_by_another_process(index)) return;
  std::error_code ec;
  if (own_log) fs::remove(log, ec);
  if (own_index) fs::remove(index, ec);
}

void DatabaseLock::keep_aside(sql::Connection& conn, AtPath what) {
  auto kept = keep_copy(conn, file_);
  // A file written over in place must take nothing more of the connection:
  // its log is left unfolded.
  if (what == AtPath::written_over)
    close_without_folding(conn);
  else
    close_leaving_names(conn);
  take_log_away();
  std::error_code ec;
  const char* how = what == AtPath::written_over        ? "was written over by another program"
                    : fs::is_directory(file_, ec)        ? "was replaced by a folder"
                                                         : "was replaced by another file";
  if (kept) {
    std::fprintf(stderr,
                 "the database file %s %s while the program ran; that is left as it is, and this run's database is "
                 "kept in %s\n",
                 file_.string().c_str(), how, kept->string().c_str());
  } else {
    std::fprintf(stderr,
                 "the database file %s %s while the program ran; that is left as it is, and this run's database "
                 "could not be kept beside it: %s\n",
                 file_.string().c_str(), how, kept.error().message().c_str());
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

Result<Held<sql::Connection>> DatabaseLock::lock_and_check() {
  auto held = Guarded::lock();
  if (!held || file_.empty()) return held;
  if (!refusal_.empty()) return fail(AppError::invalid(refusal_));
  switch (const AtPath what = at_path(**held)) {
    case AtPath::open_file:
      break;
    case AtPath::nothing: {
      std::optional<fs::path> kept;
      if (auto r = write_back(**held, kept); !r) {
        if (kept) {
          close_leaving_names(**held);
          std::fprintf(stderr,
                       "the database file %s was deleted or moved away and could not be written back: %s; this "
                       "run's database is kept in %s\n",
                       file_.string().c_str(), r.error().message().c_str(), kept->string().c_str());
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
    case AtPath::written_over:
      keep_aside(**held, what);
      return fail(AppError::invalid(refusal_));
  }
  keep_folder();
  if (!refusal_.empty()) return fail(AppError::invalid(refusal_));
  return held;
}

void take_kept_database(const fs::path& file) {
  std::vector<fs::path> kept;
  std::error_code ec;
  for (auto& [n, path] : numbered(file, kKeptSuffix))
    if (fs::is_regular_file(path, ec)) kept.push_back(std::move(path));
  const auto there = fs::symlink_status(file, ec).type();
  if (there == fs::file_type::not_found && !kept.empty()) {
    // The newest kept database: the one with the highest number.
    const fs::path newest = kept.back();
    kept.pop_back();
    // A log or index left at the free path belongs to a file that is gone.
    remove_log_and_index(file);
    if (auto r = place_where_free(newest, file); !r) {
      std::fprintf(stderr, "the database kept by an earlier run in %s could not be put in place at %s: %s\n",
                   newest.string().c_str(), file.string().c_str(), r.error().message().c_str());
      kept.push_back(newest);
    } else {
      std::fprintf(stderr, "the database kept by an earlier run in %s was put in place at %s\n",
                   newest.string().c_str(), file.string().c_str());
    }
  }
  for (const fs::path& k : kept) {
    // Put in place already, before the kept name could be let go.
    if (fs::equivalent(file, k, ec)) {
      fs::remove(k, ec);
      continue;
    }
    std::fprintf(stderr, "a database kept by an earlier run is in %s; %s is used as it is\n", k.string().c_str(),
                 file.string().c_str());
  }
  set_aside_foreign_log(file);
}

}  // namespace nilora
