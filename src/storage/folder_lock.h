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

  // The lock lives on the file's open description, so a lock file deleted
  // (alone or with the whole folder) while the process runs leaves the folder
  // free for a second process. Takes the lock again on a new file at the same
  // path, with the same note, when the file there is not the one held.
  // Answers false when another process took the new file first; fails when
  // the file cannot be made.
  Result<bool> keep();

 private:
  FolderLock(int fd, std::filesystem::path dir) : fd_(fd), dir_(std::move(dir)) {}
  // Whether the lock file's path still names the file held (always on
  // Windows, where an open file keeps its name).
  bool in_place() const;
  int fd_ = -1;
  std::filesystem::path dir_;
  std::string note_;
};

}  // namespace nilora
