#pragma once
// One running process per data folder. Two processes on one database file
// would each run their own scheduler, backups and migrations on it; the
// desktop program and the harness take this lock before they open the file.
// The lock is an advisory lock held on a file in the folder for the life of
// the process: the kernel drops it when the process ends in any way, so a
// crash never leaves a stale lock behind.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.h"

namespace nilora {

inline constexpr std::string_view kFolderLockFileName = "nilora.lock";

class FolderLock {
 public:
  // Creates the folder with its missing parents and takes the lock without
  // waiting. Answers nullopt when another process holds it; fails when the
  // folder or the lock file cannot be made.
  static Result<std::optional<FolderLock>> take(const std::filesystem::path& data_dir);

  // What the holder left for a later process (how to reach it), or empty.
  static std::string holder_note(const std::filesystem::path& data_dir);

  // The start-up failure of a process that finds the folder taken.
  static std::string in_use_text(const std::filesystem::path& data_dir);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Replaces the note a later process reads.
  Status set_note(std::string_view note);

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace nilora
