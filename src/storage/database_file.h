#pragma once
// The connection lock of the one database, which also keeps the database
// file where the program reads it. A file deleted or moved away while the
// program runs is still open here and takes every write, but the next start
// would find nothing at its path and begin anew. So every take of the lock
// first asks what the path names (one stat, compared with the device and
// inode noted when watching began):
// - the open file: nothing to do;
// - nothing: the database is written back at its path from the open
//   connection (the online backup interface), the connection reopened there,
//   the folder's lock taken again should it have gone with the file, and
//   standard error told once;
// - something else (a file the user moved there, a folder): that is left as
//   it is, byte for byte; the program's own database is kept beside it under
//   kKeptSuffix, standard error names that file, and every later take
//   answers the refusal's sentence.
// Where the database cannot be put back, it is kept under the same name
// where it can be, and named. Nothing is acknowledged that a restart would
// lose; the next start puts a kept database in place when its path is free
// (take_kept_database).
//
// The scheduler's pass takes the lock every few seconds, so a loss is also
// noticed while no page writes.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "lib/lock.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr std::string_view kDatabaseLostText =
    "The data file was removed while Nilora was running and could not be put back, so nothing more can be saved";
inline constexpr std::string_view kDatabaseReplacedText =
    "Something else was put where the data file was while Nilora was running; it is left as it is, so nothing "
    "more can be saved until Nilora starts again";
inline constexpr std::string_view kFolderTakenText =
    "Another Nilora process took over the data folder while this one was running, so nothing more can be saved";

// The name, beside the database file, of a database the program kept
// because it could not put it at its path.
inline constexpr std::string_view kKeptSuffix = ".restoring";

class FolderLock;

class DatabaseLock : public Guarded<sql::Connection> {
 public:
  using Guarded::Guarded;

  // From now on the connection's file is `file`, kept there, and the
  // folder's lock (when given) kept taken. Call before any other thread
  // takes the lock; `folder_lock` outlives this lock's last take.
  void watch(std::filesystem::path file, FolderLock* folder_lock = nullptr);

  // As Guarded's, after the checks above.
  Result<Held<sql::Connection>> lock();

 private:
  enum class AtPath { open_file, nothing, other };
  // Under the lock.
  AtPath at_path() const;
  // `kept_copy`: set while the database is kept under kKeptSuffix, not yet in place.
  Status write_back(sql::Connection& conn, bool& kept_copy);
  void keep_aside(sql::Connection& conn);
  void keep_folder();
  void refuse_from_now(std::string_view text);

  std::filesystem::path file_;  // empty: not watched
  FolderLock* folder_lock_ = nullptr;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string refusal_;  // not empty: every take answers it
};

// At start, before the database is opened: a database kept by an earlier
// run (kKeptSuffix) is put at the path when nothing is there, and standard
// error says so; when something is there, that is used and standard error
// says where the kept one is. Never fails the start: what cannot be done is
// said.
void take_kept_database(const std::filesystem::path& file);

}  // namespace nilora
