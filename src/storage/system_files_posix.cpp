// The storage layer's file operations on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/system_files.h"

namespace nilora {
namespace fs = std::filesystem;

// fsync works on the file, not on the descriptor that wrote it, so opening it again here also
// flushes what an earlier, already closed descriptor left in the cache.
Status flush_to_disk(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail(AppError::io(std::strerror(errno)));
  const bool synced = ::fsync(fd) == 0;
  // close may change errno, so fsync's value is kept across it for the message.
  const int saved_errno = errno;
  ::close(fd);
  if (!synced) {
    errno = saved_errno;
    return fail(AppError::io(std::strerror(errno)));
  }
  return {};
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

int remove_file(const fs::path& file) { return ::unlink(file.c_str()); }

std::FILE* open_for_writing(const fs::path& file) { return std::fopen(file.c_str(), "wb"); }

// fsync sees only what the kernel already has: the caller must fflush the stream first.
bool sync_file(std::FILE* f) { return ::fsync(::fileno(f)) == 0; }

bool identity_of(const fs::path& file, dev_t& device, ino_t& inode) {
  struct stat st {};
  // On failure device and inode keep the caller's values.
  if (::stat(file.c_str(), &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

std::optional<FileState> state_of(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  FileState s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<int64_t>(st.st_size);
  // Seconds are widened before the multiplication, then joined with the rest: 2 s and 5 ns give
  // 2,000,000,005.
  s.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return s;
}

bool locked_by_another_process(const fs::path& file) {
  // Only ever called with no lock of this process on the file: closing a
  // descriptor drops every lock the process holds on it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // A missing file has no holder. Other failures, such as a symbolic link refused by O_NOFOLLOW,
  // count as locked.
  if (fd < 0) return errno != ENOENT;
  struct flock probe {};
  // A write lock conflicts with readers and writers alike, so asking about one finds both. F_GETLK
  // only asks; it takes no lock.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
  ::close(fd);
  return !asked || probe.l_type != F_UNLCK;
}

void close_descriptor(int fd) { ::close(fd); }

}  // namespace nilora
