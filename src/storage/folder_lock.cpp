#include "storage/folder_lock.h"

#include <utility>

#include "storage/system_files.h"

// Taking, reading and writing the lock file are the system's own:
// folder_lock_posix.cpp and folder_lock_win32.cpp.

namespace nilora {
namespace fs = std::filesystem;

std::string FolderLock::in_use_text(const fs::path& data_dir) {
  return "another Nilora process is running on the data folder " + data_dir.string();
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close_descriptor(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close_descriptor(fd_);
}

}  // namespace nilora
