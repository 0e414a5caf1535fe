#include "platform/linux/xdg_autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "lib/text.h"

namespace nilora {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kNotUtf8Program =
    "The program's path is not UTF-8 text, so starting at sign-in cannot be set up. Move the program to a folder "
    "with a plain name.";

// The characters that make an Exec argument need quotes: the reserved ones
// of the Desktop Entry rules, and a carriage return, which no launcher
// should be trusted to keep unquoted.
constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#()`";

std::string errno_text(const fs::path& path, int code) {
  return path.string() + ": " + std::strerror(code);
}

std::optional<fs::path> absolute_folder(const char* value) {
  if (!value || !*value) return std::nullopt;
  fs::path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

// Answers 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Makes the rename durable. Best effort: the file itself is on the disk
// already, and a folder that cannot be opened or flushed changes nothing for
// the reader.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool holds(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (fs::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad() && have == bytes;
}

}  // namespace

std::optional<fs::path> xdg_autostart_folder(const char* xdg_config_home, const char* home) {
  if (auto config = absolute_folder(xdg_config_home)) return *config / "autostart";
  if (auto h = absolute_folder(home)) return *h / ".config" / "autostart";
  return std::nullopt;
}

std::string desktop_exec_argument(std::string_view argument) {
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return desktop_string_value(out);
}

std::string desktop_string_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string desktop_exec_line(std::string_view program) {
  // GLib looks for the program of an entry's Exec line before it undoes
  // "%%", so it never finds a program whose path holds a "%" and skips the
  // entry. The shell that runs such a program is found, and its argument
  // reaches it with "%" undone, as every launcher reads an Exec line.
  if (program.find('%') != std::string_view::npos)
    return desktop_exec_argument("/bin/sh") + " -c " + desktop_exec_argument("exec \"$0\"") + " " +
           desktop_exec_argument(program);
  return desktop_exec_argument(program);
}

Status writable_in_entry(const fs::path& program) {
  if (!is_valid_utf8(program.string())) return fail(AppError::invalid(std::string(kNotUtf8Program)));
  return {};
}

std::string autostart_entry_text(const AutostartEntry& entry, bool with_icon) {
  // 1.4: the newest version that Debian 12's desktop-file-validate knows;
  // the entry uses nothing newer.
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
  text += "Name=" + desktop_string_value(entry.name) + "\n";
  text += "Exec=" + desktop_exec_line(entry.program.string()) + "\n";
  if (with_icon && !entry.icon.empty()) text += "Icon=" + desktop_string_value(entry.icon.string()) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

Result<fs::path> running_program_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(AppError::io("/proc/self/exe: " + ec.message()));
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = p.string();
  if (text.ends_with(kDeleted)) {
    fs::path back(text.substr(0, text.size() - kDeleted.size()));
    if (fs::exists(back, ec)) return back;
  }
  return p;
}

Status write_file_atomically(const fs::path& target, std::string_view bytes) {
  const fs::path folder = target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return fail(AppError::io(errno_text(target, errno)));
  const fs::path temp(pattern);
  auto failed = [&](int code) -> Status {
    ::unlink(temp.c_str());
    return fail(AppError::io(errno_text(target, code)));
  };
  // mkstemp makes the file private; an entry or an icon is not.
  if (::fchmod(fd, 0644) != 0) {
    const int code = errno;
    ::close(fd);
    return failed(code);
  }
  if (const int code = write_all(fd, bytes); code != 0) {
    ::close(fd);
    return failed(code);
  }
  if (::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    return failed(code);
  }
  if (::close(fd) != 0) return failed(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return failed(errno);
  sync_folder(folder);
  return {};
}

Status XdgAutostart::write_icon() const {
  if (holds(entry_.icon, entry_.icon_image)) return {};
  std::error_code ec;
  fs::create_directories(entry_.icon.parent_path(), ec);
  if (ec) return fail(AppError::io(entry_.icon.parent_path().string() + ": " + ec.message()));
  return write_file_atomically(entry_.icon, entry_.icon_image);
}

Status XdgAutostart::set_enabled(bool on) {
  if (folder_.empty()) {
    if (!on) return {};
    return fail(AppError::io("no configuration folder: neither XDG_CONFIG_HOME nor HOME is set"));
  }
  const fs::path target = entry_path();
  if (!on) {
    std::error_code ec;
    fs::remove(target, ec);
    if (ec) return fail(AppError::io(target.string() + ": " + ec.message()));
    return {};
  }

  if (entry_.program.empty()) return fail(AppError::io("the path of the running program is unknown"));
  if (auto r = writable_in_entry(entry_.program); !r) return r;
  bool with_icon = !entry_.icon.empty();
  // Every value of an entry is UTF-8 text: an icon path that is not goes unnamed.
  if (with_icon && !is_valid_utf8(entry_.icon.string())) {
    std::fprintf(stderr, "start at sign-in: entry written without its icon: its path is not UTF-8 text\n");
    with_icon = false;
  }
  if (with_icon && !entry_.icon_image.empty()) {
    if (auto r = write_icon(); !r) {
      std::fprintf(stderr, "start at sign-in: entry written without its icon: %s\n", r.error().message().c_str());
      with_icon = false;
    }
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return fail(AppError::io(folder_.string() + ": " + ec.message()));
  return write_file_atomically(target, autostart_entry_text(entry_, with_icon));
}

}  // namespace nilora
