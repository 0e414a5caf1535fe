#pragma once
// The work area of a monitor on an X screen: the monitor minus the room the
// dock windows (panels, bars) reserve along the screen's edges with
// _NET_WM_STRUT_PARTIAL or _NET_WM_STRUT, as EWMH reads them, and the work
// area the window manager publishes (_NET_WORKAREA) where that can be read
// for the monitor. Plain code, no X header.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/desktop.h"

namespace nilora::x11 {

// One dock window's reservation, in X server pixels from the root window's
// edges. Each edge's room counts only along its range (start..end,
// inclusive); a plain _NET_WM_STRUT reserves along the whole edge.
struct Strut {
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  int64_t left_start = 0, left_end = 0, right_start = 0, right_end = 0;
  int64_t top_start = 0, top_end = 0, bottom_start = 0, bottom_end = 0;
};

// The first desktop's work area of _NET_WORKAREA's values (x, y, width,
// height for each desktop, CARDINALs: the place may not be negative and the
// size must fit); none when there are fewer than four or the area is empty.
std::optional<Rect> published_work_area(std::span<const long> values);

// A strut from the property's values: twelve for _NET_WM_STRUT_PARTIAL,
// four for _NET_WM_STRUT (whole edges of a root of the given size). Any other
// count reserves nothing.
Strut strut_from_values(std::span<const long> values, int32_t root_width, int32_t root_height);

// `monitor` with the struts' room taken off the edges it touches; a strut
// that would leave nothing of the monitor is ignored.
Rect work_area_without_struts(const Rect& monitor, int32_t root_width, int32_t root_height,
                              const std::vector<Strut>& struts);

// The work area of `monitor` (already cut to the root window) from the docks'
// struts and the work area the window manager publishes, if any. The
// published one is a single rectangle for the whole X screen: with several
// monitors it is cut by a panel on any of them (a monitor without a panel
// would get the other's floor), and some managers cover only part of the
// monitors or none; it counts only for a monitor that is the whole screen.
// There the two can still disagree (xfwm4 publishes the whole screen after
// a change of its size while its panel reserves the bottom): both hold, so
// the floor is the higher of the two.
Rect monitor_work_area(const Rect& monitor, int32_t root_width, int32_t root_height, const std::vector<Strut>& struts,
                       std::optional<Rect> published);

}  // namespace nilora::x11
