// FolderLock on Windows: a byte-range lock on the lock file.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <system_error>
#include <utility>

#include "storage/folder_lock.h"

namespace nilora {
namespace fs = std::filesystem;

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

// Not watched here, as the database file is not: an open file cannot be
// deleted or moved on this system.
bool FolderLock::in_place() const { return true; }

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

}  // namespace nilora
