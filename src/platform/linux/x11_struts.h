#pragma once
// The work area a window manager that publishes none (_NET_WORKAREA) leaves a
// monitor: the monitor minus the room the dock windows (panels, bars) reserve
// along the screen's edges with _NET_WM_STRUT_PARTIAL or _NET_WM_STRUT, as
// EWMH reads them. Plain code, no X header.

#include <cstdint>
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

// A strut from the property's values: twelve for _NET_WM_STRUT_PARTIAL,
// four for _NET_WM_STRUT (whole edges of a root of the given size). Any other
// count reserves nothing.
Strut strut_from_values(std::span<const long> values, int32_t root_width, int32_t root_height);

// `monitor` with the struts' room taken off the edges it touches; a strut
// that would leave nothing of the monitor is ignored.
Rect work_area_without_struts(const Rect& monitor, int32_t root_width, int32_t root_height,
                              const std::vector<Strut>& struts);

}  // namespace nilora::x11
