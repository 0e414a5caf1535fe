#pragma once
// The X screen's facts, asked of the X server from any thread: its size, and
// each monitor's work area from the docks' struts.

#include <optional>
#include <vector>

#include <QSize>

#include "platform/desktop.h"

namespace nilora {

// The work area of the monitor `monitor` (X server pixels): the monitor minus
// the room its dock windows reserve with their struts and, where the monitor
// is the whole X screen, inside the work area the window manager publishes
// (_NET_WORKAREA), which is one for the whole screen however many monitors
// it has (x11::monitor_work_area). None off X11. With `docks`, the windows
// that carry struts (and the top-level windows that hold them) are added to
// it.
std::optional<Rect> x11_work_area(const Rect& monitor, std::vector<unsigned long>* docks = nullptr);

// The work area the window manager publishes for the whole X screen
// (_NET_WORKAREA, its first desktop's), as the X server answers it now. None
// off X11 or where none is published.
std::optional<Rect> x11_published_work_area();

// The X screen's size (the root window's), as the X server answers it now.
// None off X11.
std::optional<QSize> x11_screen_size();

}  // namespace nilora
