/*
 * Answers yes-or-no questions about the desktop from text and folder listings alone. The folder
 * scans share one walker, whose callback returns true to stop; nested scans set a common found
 * flag and return it at each level, so the first hit ends the whole search. Whatever can't be
 * opened or read counts as no hit, never as an error. The text parsers do no file access of their
 * own, and nothing is kept between calls.
 */
#include "platform/linux/linux_signals.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace nilora {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool starts_with_digits_after(std::string_view name, std::string_view prefix) {
  // A bare prefix is refused, since the digit loop would pass an empty rest: "card0" matches,
  // "card" and "cards" don't.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  for (char c : name.substr(prefix.size()))
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Reads until the stream ends instead of asking for a size first, because files under /proc report
// a size of zero. A file that won't open gives an empty string.
std::string read_small_file(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return {};
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// Capture PCM folders are named pcm<device>c; playback ones end in p.
bool is_capture_pcm_dir(std::string_view name) {
  // Five characters is the shortest match, as in "pcm0c"; the size - 4 below then leaves just the
  // "0" to check.
  if (name.size() < 5 || !name.starts_with("pcm") || name.back() != 'c') return false;
  for (char c : name.substr(3, name.size() - 4))
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

template <class Fn>
void for_each_dir(const fs::path& root, Fn&& fn) {
  std::error_code ec;
  fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    if (fn(it->path())) return;
  }
}

}  // namespace

bool capture_status_running(std::string_view status_text) {
  size_t pos = 0;
  while (pos <= status_text.size()) {
    size_t end = status_text.find('\n', pos);
    if (end == std::string_view::npos) end = status_text.size();
    std::string_view line = trim(status_text.substr(pos, end - pos));
    if (line.starts_with("state:")) return trim(line.substr(6)) == "RUNNING";
    // After a last line without a newline, end is the text's size, so this steps past it and ends
    // the loop.
    pos = end + 1;
  }
  return false;
}

bool any_capture_running(const fs::path& asound_root) {
  bool found = false;
  for_each_dir(asound_root, [&](const fs::path& card) {
    if (!starts_with_digits_after(card.filename().string(), "card")) return false;
    for_each_dir(card, [&](const fs::path& pcm) {
      if (!is_capture_pcm_dir(pcm.filename().string())) return false;
      for_each_dir(pcm, [&](const fs::path& sub) {
        if (!starts_with_digits_after(sub.filename().string(), "sub")) return false;
        found = capture_status_running(read_small_file(sub / "status"));
        return found;
      });
      return found;
    });
    return found;
  });
  return found;
}

bool is_video_device_path(std::string_view link_target) { return starts_with_digits_after(link_target, "/dev/video"); }

bool any_video_device(const fs::path& dev_root) {
  bool found = false;
  for_each_dir(dev_root, [&](const fs::path& p) {
    found = starts_with_digits_after(p.filename().string(), "video");
    return found;
  });
  return found;
}

bool any_process_holds_video(const fs::path& proc_root) {
  bool found = false;
  std::array<char, 64> target{};
  for_each_dir(proc_root, [&](const fs::path& proc) {
    const std::string pid = proc.filename().string();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) return false;
    for_each_dir(proc / "fd", [&](const fs::path& fd) {
      // readlink() writes no terminating zero, so the view below takes its length from n.
      const ssize_t n = ::readlink(fd.c_str(), target.data(), target.size() - 1);
      if (n <= 0) return false;
      found = is_video_device_path(std::string_view(target.data(), static_cast<size_t>(n)));
      return found;
    });
    return found;
  });
  return found;
}

std::optional<SessionState> parse_session_properties(std::string_view text) {
  SessionState s;
  bool known = false;
  bool idle_hint = false;
  bool graphical = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(pos, end - pos));
    // Moved on before the line is examined, so that the continue below can't repeat the same line.
    pos = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    // Anything but exactly "yes" is a no, so an empty "Active=" clears the default of true, while
    // a missing key leaves it.
    const bool yes = line.substr(eq + 1) == "yes";
    if (key == "LockedHint") {
      s.locked = yes;
      known = true;
    } else if (key == "Active") {
      s.active = yes;
      known = true;
    } else if (key == "Remote") {
      s.remote = yes;
      known = true;
    } else if (key == "IdleHint") {
      idle_hint = yes;
      known = true;
    } else if (key == "Type") {
      const std::string_view type = line.substr(eq + 1);
      graphical = type == "x11" || type == "wayland" || type == "mir";
    }
  }
  if (!known) return std::nullopt;
  // Combined after the loop because IdleHint and Type may come in either order; without a Type
  // line, idle stays false.
  s.idle = idle_hint && graphical;
  return s;
}

// Trimmed so that "low-power" followed by a newline still matches.
bool is_low_power_profile(std::string_view profile_text) { return trim(profile_text) == "low-power"; }

}  // namespace nilora
