#include "storage/database_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "storage/backup.h"
#include "storage/database.h"
#include "storage/system_files.h"

namespace nilora {

void DatabaseLock::watch(std::filesystem::path file) {
  auto held = Guarded::lock();
  if (!held) return;
  if (!identity_of(file, device_, inode_)) return;
  file_ = std::move(file);
}

bool DatabaseLock::file_in_place() const {
  dev_t device = 0;
  ino_t inode = 0;
  return identity_of(file_, device, inode) && device == device_ && inode == inode_;
}

Status DatabaseLock::write_back(sql::Connection& conn) {
  std::filesystem::path pending = file_;
  pending += ".restoring";
  std::error_code ec;
  // The whole folder may have gone with it.
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::remove(pending, ec);
  if (auto r = copy_database_to(conn, pending, file_); !r) return r;
  // Closing the old connection folds its log into the file it has open and
  // removes its log and index by name; whatever of them is left belongs to
  // that file, and would be read into the new one.
  conn = sql::Connection();
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path left = file_;
    left += suffix;
    std::filesystem::remove(left, ec);
  }
  auto fresh = sql::Connection::open(file_);
  if (!fresh) return fail(fresh.error());
  if (auto r = apply_connection_settings(*fresh); !r) return r;
  if (!identity_of(file_, device_, inode_)) return fail(AppError::io(std::strerror(errno)));
  conn = std::move(*fresh);
  return {};
}

Result<Held<sql::Connection>> DatabaseLock::lock() {
  auto held = Guarded::lock();
  if (!held || file_.empty()) return held;
  if (lost_) return fail(AppError::invalid(std::string(kDatabaseLostText)));
  if (file_in_place()) return held;
  if (auto r = write_back(**held); !r) {
    lost_ = true;
    std::fprintf(stderr, "the database file %s was deleted or moved away and could not be written back: %s\n",
                 file_.string().c_str(), r.error().message().c_str());
    return fail(AppError::invalid(std::string(kDatabaseLostText)));
  }
  std::fprintf(stderr, "the database file %s was deleted or moved away; written back from the open connection\n",
               file_.string().c_str());
  return held;
}

}  // namespace nilora
