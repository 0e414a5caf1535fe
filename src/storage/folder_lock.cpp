#include "storage/folder_lock.h"

#include <utility>

#include "storage/system_files.h"

// Taking, reading and writing the lock file, and whether the file at the path
// is still the one held, are the system's own: folder_lock_posix.cpp and
// folder_lock_win32.cpp.

namespace nilora {
namespace fs = std::filesystem;

Result<bool> FolderLock::keep() {
  if (fd_ < 0 || in_place()) return true;
  auto again = take(dir_);
  if (!again) return fail(again.error());
  if (!*again) return false;
  const std::string note = note_;
  *this = std::move(**again);
  if (!note.empty()) {
    if (auto r = set_note(note); !r) return fail(r.error());
  }
  return true;
}

std::string FolderLock::in_use_text(const fs::path& data_dir) {
  return "another Nilora process is running on the data folder " + data_dir.string();
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)), note_(std::move(other.note_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close_descriptor(fd_);
    fd_ = std::exchange(other.fd_, -1);
    dir_ = std::move(other.dir_);
    note_ = std::move(other.note_);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close_descriptor(fd_);
}

}  // namespace nilora
