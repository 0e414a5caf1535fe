/*
 * Checks the work area code with tables of made-up screens, docks and published areas. The first
 * test covers struts alone, the second their combination with the window manager's area, and the
 * third the reading of that area from raw values. Every row carries a description that is printed
 * when its check fails, so a new situation needs only a new row.
 */
#include "platform/linux/x11_struts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace nilora::x11 {
namespace {

// For twelve-value struts on a 1920 x 1080 root. Rows with another root size, or another number of
// values, call `strut_from_values` themselves.
Strut partial(std::vector<long> v) { return strut_from_values(v, 1920, 1080); }

// Heights here are all measured against a root 1080 high; only the root's width varies, and rows
// that leave it out get 1920.
TEST(WorkAreaWithoutStruts, TakesEachDockRoomOffTheEdgesItTouches) {
  const Rect screen{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    Rect monitor;
    std::vector<Strut> struts;
    Rect area;
    int32_t root_width = 1920;
  };
  // In the twelve values the fourth is the bottom room and the last two its range, so 22 with
  // 0..1919 gives a floor of 1080 - 22 = 1058. With 48 on the left and 40 on the right, the width
  // is 1920 - 40 - 48 = 1832. A bottom room of 1080 would put the floor at 0, so the full monitor
  // is expected. Two values are neither form of the property and yield a strut of zeros.
  const std::vector<Case> cases = {
      {"no dock", screen, {}, screen},
      {"a bar along the bottom", screen, {partial({0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 0, 1919})}, {0, 0, 1920, 1058}},
      {"a bar along the top", screen, {partial({0, 0, 30, 0, 0, 0, 0, 0, 0, 1919, 0, 0})}, {0, 30, 1920, 1050}},
      {"a panel on the left and one on the right",
       screen,
       {partial({48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}), partial({0, 40, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})},
       {48, 0, 1832, 1080}},
      {"a plain strut reserves the whole edge", screen, {strut_from_values(std::vector<long>{0, 0, 0, 22}, 1920, 1080)},
       {0, 0, 1920, 1058}},
      {"two bars at the bottom: the taller counts",
       screen,
       {partial({0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 0, 1919}), partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919})},
       {0, 0, 1920, 1040}},
      // Two monitors side by side on a 3840 x 1080 root: the bar of the
      // right one leaves the left one whole.
      {"a bar on the other monitor",
       screen,
       {strut_from_values(std::vector<long>{0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 1920, 3839}, 3840, 1080)},
       screen, 3840},
      {"a bar on this monitor of two", {1920, 0, 1920, 1080},
       {strut_from_values(std::vector<long>{0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 1920, 3839}, 3840, 1080)},
       {1920, 0, 1920, 1058}, 3840},
      {"a strut that would leave nothing is ignored", screen, {partial({0, 0, 0, 1080, 0, 0, 0, 0, 0, 0, 0, 1919})},
       screen},
      {"a strut of a wrong length reserves nothing", screen, {strut_from_values(std::vector<long>{0, 0}, 1920, 1080)},
       screen},
  };
  for (const auto& c : cases)
    EXPECT_EQ(work_area_without_struts(c.monitor, c.root_width, 1080, c.struts), c.area) << c.what;
}

// Both struts below are bottom panels that differ in what they are measured against: the first
// monitor ends 120 px above the root's bottom edge, the second exactly on it.
TEST(MonitorWorkArea, TakesTheHigherFloorOfThePublishedAreaAndTheDocksOnTheWholeScreenOnly) {
  // One X screen of 3840 x 1200: a 1920 x 1080 primary with a panel at its
  // bottom (1050-1080, which reserves 150 px from the root's bottom edge
  // along the primary's width) and a 1920 x 1200 monitor to its right.
  const Strut primary_panel = strut_from_values(std::vector<long>{0, 0, 0, 150, 0, 0, 0, 0, 0, 0, 0, 1919}, 3840, 1200);
  // A panel of 48 px at the bottom of a single 1366 x 768 screen.
  const Strut panel = strut_from_values(std::vector<long>{0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0, 1365}, 1366, 768);
  struct Case {
    const char* what;
    Rect monitor;
    int32_t root_width, root_height;
    std::vector<Strut> struts;
    std::optional<Rect> published;
    Rect area;
  };
  // The rows on the 3840 px root use monitors smaller than the screen, so the published area must
  // have no effect on them, whatever it says. The panel's range ends at 1919, so the monitor
  // starting at 1920 keeps all 1200 px. On the single screen both sources apply: a published top
  // of 27 and a panel floor of 768 - 48 = 720 leave a height of 693. In the last row the published
  // area starts at 1100, beyond the screen's right edge at 1024, so the two do not meet and the
  // docks' result is kept.
  const std::vector<Case> cases = {
      {"the primary of two, under a manager that publishes one area for the screen",
       {0, 0, 1920, 1080}, 3840, 1200, {primary_panel}, Rect{0, 0, 3840, 1050}, {0, 0, 1920, 1050}},
      {"the primary of two, the published area not cut by the panel",
       {0, 0, 1920, 1080}, 3840, 1200, {primary_panel}, Rect{0, 0, 3840, 1200}, {0, 0, 1920, 1050}},
      {"the monitor without the panel keeps its whole height",
       {1920, 0, 1920, 1200}, 3840, 1200, {primary_panel}, Rect{0, 0, 3840, 1050}, {1920, 0, 1920, 1200}},
      {"two monitors under a manager that publishes none",
       {1920, 0, 1920, 1200}, 3840, 1200, {primary_panel}, std::nullopt, {1920, 0, 1920, 1200}},
      {"one screen: the published area and the panel agree",
       {0, 0, 1366, 768}, 1366, 768, {panel}, Rect{0, 0, 1366, 720}, {0, 0, 1366, 720}},
      {"one screen: the published area is the whole screen, the panel's floor is higher",
       {0, 0, 1366, 768}, 1366, 768, {panel}, Rect{0, 0, 1366, 768}, {0, 0, 1366, 720}},
      {"one screen: the published area's floor is higher (a panel without struts)",
       {0, 0, 1366, 768}, 1366, 768, {}, Rect{0, 0, 1366, 700}, {0, 0, 1366, 700}},
      {"one screen: a bar at the top published, a panel at the bottom from its struts",
       {0, 0, 1366, 768}, 1366, 768, {panel}, Rect{0, 27, 1366, 741}, {0, 27, 1366, 693}},
      {"one screen without a published area", {0, 0, 1366, 768}, 1366, 768, {panel}, std::nullopt, {0, 0, 1366, 720}},
      {"a published area off the screen (of a former size) counts for nothing",
       {0, 0, 1024, 600}, 1024, 600, {}, Rect{1100, 0, 200, 600}, {0, 0, 1024, 600}},
  };
  // `monitor_work_area` takes the parsed struts and area, so this table does not depend on how the
  // published values are read; the next test covers that.
  for (const auto& c : cases)
    EXPECT_EQ(monitor_work_area(c.monitor, c.root_width, c.root_height, c.struts, c.published), c.area) << c.what;
}

// The values are given as `long`, signed like the span the function takes, so that a CARDINAL with
// its top bit set can appear as a negative number.
TEST(PublishedWorkArea, ReadsTheFirstDesktopsAreaOfTheCardinals) {
  struct Case {
    const char* what;
    std::vector<long> values;
    std::optional<Rect> area;
  };
  // Of two desktops only the first four values matter. In the signed row, masking -2147483648 +
  // 1280 with 0x7fffffff leaves 1280; with only the top bit set it leaves 0, which counts as empty
  // and gives no area.
  const std::vector<Case> cases = {
      {"none published", {}, std::nullopt},
      {"fewer than four values", {0, 0, 1280}, std::nullopt},
      {"one desktop", {0, 27, 1280, 773}, Rect{0, 27, 1280, 773}},
      {"the first of two desktops", {0, 0, 1280, 770, 0, 30, 1280, 770}, Rect{0, 0, 1280, 770}},
      {"an empty area", {0, 0, 0, 800}, std::nullopt},
      {"a size with the top bit set, as a signed value, is cut to fit", {0, 0, -2147483648L + 1280, 800},
       Rect{0, 0, 1280, 800}},
      {"a size of only the top bit is empty", {0, 0, -2147483648L, 800}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(published_work_area(c.values), c.area) << c.what;
}

}  // namespace
}  // namespace nilora::x11
