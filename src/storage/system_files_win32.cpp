// The storage layer's file operations on Windows.
#include <windows.h>
#include <io.h>
#include <stdio.h>

#include <system_error>

#include "storage/system_files.h"

namespace nilora {
namespace fs = std::filesystem;
namespace {

AppError last_error() { return AppError::io(std::system_category().message(static_cast<int>(GetLastError()))); }

}  // namespace

Status flush_to_disk(const fs::path& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_error());
  const bool flushed = FlushFileBuffers(h) != 0;
  const DWORD saved = GetLastError();
  CloseHandle(h);
  if (!flushed) {
    SetLastError(saved);
    return fail(last_error());
  }
  return {};
}

// NTFS journals the rename itself; Windows has no flush of a folder.
void sync_folder(const fs::path&) {}

int remove_file(const fs::path& file) { return ::_wunlink(file.c_str()); }

std::FILE* open_for_writing(const fs::path& file) { return ::_wfopen(file.c_str(), L"wb"); }

bool sync_file(std::FILE* f) { return ::_commit(::_fileno(f)) == 0; }

// An open file cannot be deleted or moved there: nothing is watched.
bool identity_of(const fs::path&, dev_t&, ino_t&) { return false; }

std::optional<FileState> state_of(const fs::path&) { return std::nullopt; }

bool locked_by_another_process(const fs::path&) { return true; }

void close_descriptor(int fd) { ::_close(fd); }

}  // namespace nilora
