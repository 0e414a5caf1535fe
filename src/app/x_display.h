#pragma once
// Whether the X server the toolkit would connect to answers. Asked before the
// toolkit starts: it ends the process with an abort when its display cannot
// be opened.

namespace nilora::shell {

// Opens (and closes again) the display that DISPLAY names; false when no
// server answers there, or DISPLAY names none.
bool x_server_answers();

}  // namespace nilora::shell
