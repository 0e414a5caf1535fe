#include "platform/linux/x11_struts.h"

#include <gtest/gtest.h>

#include <vector>

namespace nilora::x11 {
namespace {

Strut partial(std::vector<long> v) { return strut_from_values(v, 1920, 1080); }

TEST(WorkAreaWithoutStruts, TakesEachDockRoomOffTheEdgesItTouches) {
  const Rect screen{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    Rect monitor;
    std::vector<Strut> struts;
    Rect area;
    int32_t root_width = 1920;
  };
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

}  // namespace
}  // namespace nilora::x11
