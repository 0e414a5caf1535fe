#pragma once
// The connection lock of the one database, which also keeps the database
// file where the program reads it. A file deleted or moved away while the
// program runs is still open here and takes every write, but the next start
// would find nothing at its path and begin anew; a file written over it in
// place (a backup copied back by hand) keeps its name, device and inode, and
// the connection's pages, laid over it, would damage it. So every take of
// the lock (lock_and_check) first asks what the path names (one stat,
// compared with what the program's own last write left: device, inode, size
// and times, and the file's first 100 bytes, SQLite's header):
// - the open file as the program left it: nothing to do;
// - nothing: the database is written back at its path from the open
//   connection (the online backup interface), the connection reopened there,
//   the folder's lock taken again should it have gone with the file, and
//   standard error told once;
// - something else (a file the user moved there, a folder, the file written
//   over in place): that is left as it is, byte for byte; the program's own
//   database is kept beside it under a name of its own (kKeptSuffix, and a
//   number after the first), standard error names that file, and every
//   later take answers the refusal's sentence.
// Where the database cannot be put back, it is kept the same way, and named.
// A kept database is never replaced. Nothing is acknowledged that a restart
// would lose; the next start puts the newest kept database in place when its
// path is free and names every other one (take_kept_database).
//
// SQLite's log beside the file ("-wal", with its index "-shm") goes with
// the name, not with the file: a file put at the path meets the program's
// log, and any SQLite that opens it reads the log's pages into it. So the
// log is folded into the file and emptied after every commit: between two
// writes it holds nothing for anyone to read. The data folder is watched
// (folder_watch.h), so a change to the file is seen at once, not only at the
// next take; the program's log is then taken away from beside the new file
// once no other process uses it. The log's owner (the file's device and
// inode) is noted beside it, so that a start after a crash sets aside a log
// left beside a file it does not belong to.
//
// The scheduler's pass takes the lock every few seconds, so a loss is also
// noticed where the system offers no watch.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "lib/lock.h"
#include "storage/folder_watch.h"
#include "storage/sqlite.h"
#include "storage/system_files.h"

namespace nilora {

inline constexpr std::string_view kDatabaseLostText =
    "The data file was removed while Nilora was running and could not be put back, so nothing more can be saved";
inline constexpr std::string_view kDatabaseReplacedText =
    "Something else was put where the data file was while Nilora was running; it is left as it is, so nothing "
    "more can be saved until Nilora starts again";
inline constexpr std::string_view kFolderTakenText =
    "Another Nilora process took over the data folder while this one was running, so nothing more can be saved";

// The name, beside the database file, of a database the program kept
// because it could not put it at its path; the second and later ones kept
// while the first is still there add "-2", "-3", ...
inline constexpr std::string_view kKeptSuffix = ".restoring";
// Beside the log: the device and inode of the database file it belongs to.
inline constexpr std::string_view kLogOwnerSuffix = "-wal-owner";
// A log set aside because it belongs to another file: "-wal" followed by this.
inline constexpr std::string_view kLogAsideSuffix = ".set-aside";

class FolderLock;

class DatabaseLock : public Guarded<sql::Connection> {
 public:
  using Guarded::Guarded;

  // From now on the connection's file is `file`, kept there, and the
  // folder's lock (when given) kept taken. Call before any other thread
  // takes the lock; `folder_lock` outlives this lock's last take.
  void watch(std::filesystem::path file, FolderLock* folder_lock = nullptr);

  // The one way to the connection: takes the lock as Guarded's lock() does,
  // then makes the checks above before handing the connection out. It may
  // therefore write the whole database back at its path, or keep it aside
  // and answer the refusal's sentence from then on.
  Result<Held<sql::Connection>> lock_and_check();
  // Taking the lock without the checks would let a write reach a file that
  // is no longer at its path.
  Result<Held<sql::Connection>> lock() = delete;

 private:
  enum class AtPath { open_file, nothing, other, written_over };
  // Under the lock.
  AtPath at_path(sql::Connection& conn) const;
  // `kept`: set while the database is kept beside the path, not yet in place.
  Status write_back(sql::Connection& conn, std::optional<std::filesystem::path>& kept);
  void keep_aside(sql::Connection& conn, AtPath what);
  void keep_folder();
  void refuse_from_now(std::string_view text);
  // The connection's commits empty its log and note what they left.
  void follow(sql::Connection& conn);
  void note_own_write(sqlite3* db);
  static int after_commit(void* self, sqlite3* db, const char* name, int pages);
  // Removes the program's own log and index from beside the path, unless
  // another process uses them.
  void take_log_away();

  std::filesystem::path file_;  // empty: not watched
  FolderLock* folder_lock_ = nullptr;
  FileState own_;             // the file as the program's last write left it
  std::string header_;        // its first 100 bytes then
  std::optional<FileState> log_, index_;  // the program's own "-wal" and "-shm"
  std::string refusal_;  // not empty: every take answers it
  // Last: it stops before anything it reaches goes.
  FolderWatch watcher_;
};

// At start, before the database is opened: the newest database kept by an
// earlier run (kKeptSuffix) is put at the path when nothing is there, and
// standard error says so; every other one, and every one when something is
// there, is named on standard error. A log beside the file that its owner
// note says belongs to another file is set aside under kLogAsideSuffix, and
// said. Never fails the start: what cannot be done is said.
void take_kept_database(const std::filesystem::path& file);

}  // namespace nilora
