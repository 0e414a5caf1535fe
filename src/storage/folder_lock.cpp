#include "storage/folder_lock.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace nilora {
namespace fs = std::filesystem;

#ifndef _WIN32
namespace {
AppError errno_error() { return AppError::io(std::strerror(errno)); }
}  // namespace
#endif

#ifdef _WIN32
namespace {

AppError last_error() { return AppError::io(std::system_category().message(static_cast<int>(GetLastError()))); }

// The lock is taken on one byte far past the note, so that readers of the
// note are never stopped by it. Windows keeps such a lock per open handle and
// drops it when the process ends.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

HANDLE open_lock_file(const fs::path& file, DWORD access, DWORD disposition) {
  // Not inheritable: a program we start must not keep the folder taken.
  return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

Result<std::optional<FolderLock>> FolderLock::take(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return fail(AppError::io(ec.message()));
  HANDLE h = open_lock_file(data_dir / kFolderLockFileName, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return fail(last_error());
  // The descriptor owns the handle from here: closing it closes the handle.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
  if (fd < 0) {
    CloseHandle(h);
    return fail(AppError::io("the lock file could not be opened"));
  }
  FolderLock lock(fd, data_dir);
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
      return std::optional<FolderLock>{};
    return fail(last_error());
  }
  return std::optional<FolderLock>{std::move(lock)};
}

std::string FolderLock::holder_note(const fs::path& data_dir) {
  HANDLE h = open_lock_file(data_dir / kFolderLockFileName, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string note;
  char buf[512];
  DWORD n = 0;
  while (note.size() <= 4096 && ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) note.append(buf, n);
  CloseHandle(h);
  return note;
}
#else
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
#endif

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

#ifdef _WIN32
// Not watched here, as the database file is not (database_file.cpp).
bool FolderLock::in_place() const { return true; }

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)), note_(std::move(other.note_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    dir_ = std::move(other.dir_);
    note_ = std::move(other.note_);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::_close(fd_);
}

Status FolderLock::set_note(std::string_view note) {
  note_ = note;
  HANDLE h = handle_of(fd_);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return fail(last_error());
  size_t done = 0;
  while (done < note.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done);
    DWORD n = 0;
    if (!WriteFile(h, note.data() + done, static_cast<DWORD>(note.size() - done), &n, &at)) return fail(last_error());
    if (n == 0) return fail(AppError::io("the lock file took no bytes"));
    done += n;
  }
  return {};
}
#else
bool FolderLock::in_place() const {
  struct stat held {}, named {};
  if (::fstat(fd_, &held) != 0) return true;  // nothing better to compare with
  if (::lstat((dir_ / kFolderLockFileName).c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)), note_(std::move(other.note_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    dir_ = std::move(other.dir_);
    note_ = std::move(other.note_);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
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

#endif

}  // namespace nilora
