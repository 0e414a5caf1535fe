#pragma once
// Which of the shell's own page operations (beyond the program's commands) a
// window may use. Pages get listening to events and starting a drag, nothing
// that shows, hides, moves, resizes or closes a window: those changes go
// through the program's commands, where the native side decides.

#include <string_view>
#include <vector>

namespace nilora::shell {

// Window label patterns; "*" matches any run of characters.
bool label_matches(std::string_view pattern, std::string_view label);

// Whether the window labelled `label` may use the shell operation `operation`
// ("event.listen", "event.unlisten", "window.start_dragging", ...). Unknown
// operations and labels that match no pattern are refused.
bool framework_allowed(std::string_view operation, std::string_view label);

std::vector<std::string_view> framework_operations();

}  // namespace nilora::shell
