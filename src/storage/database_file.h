#pragma once
// The connection lock of the one database, which also keeps the database
// file where the program reads it. A file deleted or moved away while the
// program runs is still open here and takes every write, but the next start
// would find nothing at its path and begin anew. So every take of the lock
// first asks whether the path still names the open file (one stat, compared
// with the device and inode noted when watching began); when it does not,
// the database is written back at its path from the open connection (the
// online backup interface), the connection reopened there, and standard
// error told once. Where that fails, every later take answers
// kDatabaseLostText: nothing is acknowledged that a restart would lose.
//
// The scheduler's pass takes the lock every few seconds, so a loss is also
// noticed while no page writes.

#include <sys/types.h>

#include <filesystem>

#include "lib/lock.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr std::string_view kDatabaseLostText =
    "The data file was removed while Nilora was running and could not be put back, so nothing more can be saved";

class DatabaseLock : public Guarded<sql::Connection> {
 public:
  using Guarded::Guarded;

  // From now on the connection's file is `file`, kept there. Call before
  // any other thread takes the lock.
  void watch(std::filesystem::path file);

  // As Guarded's, after the check above.
  Result<Held<sql::Connection>> lock();

 private:
  // Under the lock.
  bool file_in_place() const;
  Status write_back(sql::Connection& conn);

  std::filesystem::path file_;  // empty: not watched
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool lost_ = false;
};

}  // namespace nilora
