/*
 * Works out how much of a monitor is left for windows. Property values become struts, each strut
 * that reaches along the monitor moves one of its edges inwards, and for a monitor that fills the
 * X screen the result is cut once more by the window manager's published area. Sums of positions
 * and sizes are done in 64 bits, so they cannot overflow before they are narrowed to a `Rect`.
 */
#include "platform/linux/x11_struts.h"

#include <algorithm>

namespace nilora::x11 {

namespace {

// Whether [a_start, a_end] and [b_start, b_start + b_length) share a pixel.
bool overlaps(int64_t a_start, int64_t a_end, int64_t b_start, int64_t b_length) {
  // The first range includes its end and the second does not: a bar along 1920..3839 misses a
  // monitor spanning 0 to 1920, as 1920 < 1920 fails.
  return a_start <= a_end && a_start < b_start + b_length && a_end >= b_start;
}

// The part of `a` inside `b`; none where they do not meet.
std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int64_t right = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  if (right <= left || bottom <= top) return std::nullopt;
  return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top)};
}

}  // namespace

std::optional<Rect> published_work_area(std::span<const long> values) {
  if (values.size() < 4) return std::nullopt;
  // CARDINALs: the place may not be negative, and the size must fit.
  Rect area{static_cast<int32_t>(values[0] & 0x7fffffff), static_cast<int32_t>(values[1] & 0x7fffffff),
            static_cast<int32_t>(values[2] & 0x7fffffff), static_cast<int32_t>(values[3] & 0x7fffffff)};
  // The masking has removed any sign, so this catches a size of zero, including one that had only
  // the top bit set.
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

Strut strut_from_values(std::span<const long> v, int32_t root_width, int32_t root_height) {
  Strut s;
  if (v.size() >= 12) {
    // The property lists the four rooms and then a start and end per edge, which is the member
    // order of `Strut`; reordering its members would break this.
    s = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
  } else if (v.size() >= 4) {
    s.left = v[0];
    s.right = v[1];
    s.top = v[2];
    s.bottom = v[3];
    // Ends are inclusive, hence one less than the root's size. The starts keep their default of 0.
    s.left_end = s.right_end = root_height - 1;
    s.top_end = s.bottom_end = root_width - 1;
  }
  return s;
}

Rect work_area_without_struts(const Rect& m, int32_t root_width, int32_t root_height,
                              const std::vector<Strut>& struts) {
  // Struts are measured from the root's edges, so they are turned into root positions before
  // comparing: 150 px at the bottom of a root 1200 high puts the floor at 1050, which cuts a
  // monitor 1080 high by only 30. Taking the max or min lets the deepest strut on an edge win,
  // instead of adding them up.
  int64_t left = m.x, top = m.y, right = int64_t{m.x} + m.width, bottom = int64_t{m.y} + m.height;
  for (const Strut& s : struts) {
    if (s.left > 0 && overlaps(s.left_start, s.left_end, m.y, m.height)) left = std::max(left, s.left);
    if (s.right > 0 && overlaps(s.right_start, s.right_end, m.y, m.height))
      right = std::min(right, int64_t{root_width} - s.right);
    if (s.top > 0 && overlaps(s.top_start, s.top_end, m.x, m.width)) top = std::max(top, s.top);
    if (s.bottom > 0 && overlaps(s.bottom_start, s.bottom_end, m.x, m.width))
      bottom = std::min(bottom, int64_t{root_height} - s.bottom);
  }
  // Checked once all struts are applied: if together they leave nothing, the monitor comes back
  // whole and none of them counts.
  if (left >= right || top >= bottom) return m;
  return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top)};
}

Rect monitor_work_area(const Rect& monitor, int32_t root_width, int32_t root_height, const std::vector<Strut>& struts,
                       std::optional<Rect> published) {
  const Rect docks = work_area_without_struts(monitor, root_width, root_height, struts);
  const bool whole_screen = monitor == Rect{0, 0, root_width, root_height};
  if (!published || !whole_screen) return docks;
  // A published area that leaves nothing of the docks' is not this screen's
  // (one of a former size): the docks' stands.
  return intersection(docks, *published).value_or(docks);
}

}  // namespace nilora::x11
