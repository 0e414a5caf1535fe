#pragma once
// The storage layer's file operations that differ between systems. Each
// system has a file of its own, system_files_posix.cpp and
// system_files_win32.cpp, and the build compiles the one of the system it
// builds for (FolderLock's are in folder_lock_posix.cpp and
// folder_lock_win32.cpp).

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "lib/error.h"

namespace nilora {

// Puts the file's bytes on disk, not only in the system's cache.
Status flush_to_disk(const std::filesystem::path& file);
// Makes a rename in the folder durable. Best effort: the file itself is on
// disk already, and a folder that cannot be synced still holds it.
void sync_folder(const std::filesystem::path& folder);
// Removes a file, never a folder: 0, or nonzero with errno set.
int remove_file(const std::filesystem::path& file);

// Opens the file for writing bytes as they are (no newline translation);
// null with errno set when it cannot.
std::FILE* open_for_writing(const std::filesystem::path& file);
// Puts what the stream wrote on disk (fflush only hands it to the system).
bool sync_file(std::FILE* f);

// Closes a file descriptor (FolderLock's).
void close_descriptor(int fd);

// The device and inode of the file at that path; false when there is none,
// and always false where an open file cannot be deleted or moved (Windows):
// there nothing needs watching.
bool identity_of(const std::filesystem::path& file, dev_t& device, ino_t& inode);

// What the system says of a file's identity and its last change: a file
// written in place (a copy over it keeps its device and inode) shows a new
// size, modification or change time. Absent as identity_of is.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool same_file(const FileState& o) const { return device == o.device && inode == o.inode; }
  bool operator==(const FileState&) const = default;
};
std::optional<FileState> state_of(const std::filesystem::path& file);

// Whether a process other than this one holds a lock on the file (SQLite's
// readers and writers hold one on a database's index, the "-shm" file, while
// they use it). True where that cannot be told.
bool locked_by_another_process(const std::filesystem::path& file);

}  // namespace nilora
