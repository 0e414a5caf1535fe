// FolderLock on Linux: flock on the lock file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "storage/folder_lock.h"

namespace nilora {
namespace fs = std::filesystem;
namespace {
AppError errno_error() { return AppError::io(std::strerror(errno)); }
}  // namespace

Result<std::optional<FolderLock>> FolderLock::take(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return fail(AppError::io(ec.message()));
  // Close-on-exec: a program we start (a browser, a file manager) must not
  // inherit the lock and keep the folder taken after we end.
  const int fd = ::open((data_dir / kFolderLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(errno_error());
  FolderLock lock(fd, data_dir);
  // flock, not fcntl: its lock belongs to this open file, so a second take in
  // the same process is refused too, and closing an unrelated descriptor of
  // the file does not drop it.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::optional<FolderLock>{};
    return fail(errno_error());
  }
  return std::optional<FolderLock>{std::move(lock)};
}

std::string FolderLock::holder_note(const fs::path& data_dir) {
  const int fd = ::open((data_dir / kFolderLockFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string note;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || note.size() > 4096) break;
    note.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return note;
}

bool FolderLock::in_place() const {
  struct stat held {}, named {};
  if (::fstat(fd_, &held) != 0) return true;  // nothing better to compare with
  if (::lstat((dir_ / kFolderLockFileName).c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

Status FolderLock::set_note(std::string_view note) {
  note_ = note;
  if (::ftruncate(fd_, 0) != 0) return fail(errno_error());
  size_t done = 0;
  while (done < note.size()) {
    const ssize_t n = ::pwrite(fd_, note.data() + done, note.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(errno_error());
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace nilora
