#pragma once
// Readings of a Linux desktop that need no display connection: capture streams
// of the sound system, processes holding a camera, the login session's state
// and the power profile. Roots are parameters so that tests can point them at
// a prepared folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace nilora {

// One capture substream's status file ("state: RUNNING" while recording).
bool capture_status_running(std::string_view status_text);
// Any card*/pcm*c/sub*/status under the sound root (normally /proc/asound)
// that is running. A missing root answers false: no sound system, no call.
bool any_capture_running(const std::filesystem::path& asound_root);

// "/dev/video<N>".
bool is_video_device_path(std::string_view link_target);
// Whether /dev has any camera node at all; without one the process scan is skipped.
bool any_video_device(const std::filesystem::path& dev_root);
// Any process (of those whose descriptors we may read) with an open camera node.
bool any_process_holds_video(const std::filesystem::path& proc_root);

struct SessionState {
  bool locked = false;
  bool active = true;
  bool remote = false;
  // The desktop told the login manager the user is idle. Only a graphical
  // session's hint counts: a terminal session's follows the terminal's own
  // last use, not the user's.
  bool idle = false;
};
// The "Key=value" lines of the login manager's session properties; none when
// no known key is present (the answer was not a session description).
std::optional<SessionState> parse_session_properties(std::string_view text);

// The firmware power profile text; "low-power" is the battery saver.
bool is_low_power_profile(std::string_view profile_text);

}  // namespace nilora
