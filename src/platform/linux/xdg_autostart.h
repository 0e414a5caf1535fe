#pragma once
// Start at sign-in on Linux desktops: an entry in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) that the session
// starts at every sign-in. Qt-free, so the tests run it on a folder of their
// own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.h"
#include "platform/sign_in_start.h"

namespace nilora {

struct AutostartEntry {
  std::string name;                // Name=
  std::filesystem::path program;   // Exec=, an absolute path
  std::filesystem::path icon;      // Icon=, an absolute path; left out when empty
  std::string icon_image;          // the icon's bytes, written to `icon` when it is on
};

// The autostart folder for these two environment values (null: unset). A
// value that is empty or not an absolute path counts as unset, as the XDG
// base-directory rules say; with neither there is no folder.
std::optional<std::filesystem::path> xdg_autostart_folder(const char* xdg_config_home, const char* home);

// One argument of an Exec line: quoted when it holds a reserved character,
// with `"`, `` ` ``, `$` and `\` escaped inside the quotes and `%` doubled,
// then escaped as a string value (so a backslash ends up as four).
std::string desktop_exec_argument(std::string_view argument);

// The Exec value that starts `program`: the program itself, or, for a path
// holding "%", a shell that starts it (GLib would not find the program).
std::string desktop_exec_line(std::string_view program);

// Refuses a program path that no entry can hold (not UTF-8 text), with the
// sentence the user is shown.
Status writable_in_entry(const std::filesystem::path& program);

// A string value: backslash, newline, tab and carriage return escaped.
std::string desktop_string_value(std::string_view text);

// The whole entry file. `with_icon` false leaves Icon= out.
std::string autostart_entry_text(const AutostartEntry& entry, bool with_icon);

// The path of the running executable (/proc/self/exe). A file replaced while
// the program runs reads "... (deleted)"; the path is then taken without the
// mark when a file is back at that place.
Result<std::filesystem::path> running_program_path();

// Writes `bytes` to a temporary file beside `target`, flushes it to the disk
// and renames it over `target`: a reader sees the old file or the new one,
// never a part. The temporary file's name does not end in ".desktop", so a
// session that lists the folder meanwhile never reads it.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

class XdgAutostart final : public SignInStart {
 public:
  // `folder` may be empty when none could be found: turning on then fails,
  // turning off has nothing to remove.
  XdgAutostart(std::filesystem::path folder, std::string file_name, AutostartEntry entry)
      : folder_(std::move(folder)), file_name_(std::move(file_name)), entry_(std::move(entry)) {}

  // On: the icon file (when it differs), then the entry. An icon that cannot
  // be written is printed and the entry goes without it.
  Status set_enabled(bool on) override;

  std::filesystem::path entry_path() const { return folder_ / file_name_; }

 private:
  Status write_icon() const;

  std::filesystem::path folder_;
  std::string file_name_;
  AutostartEntry entry_;
};

}  // namespace nilora
