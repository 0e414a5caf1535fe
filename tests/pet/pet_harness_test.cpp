// The pet window's commands through nilora-harness, as the pet page calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness_fixture.h"

namespace nilora {
namespace {

using nlohmann::json;

// Runs a script of JSON lines through the harness at a fixed local time and parses each output
// line. The script and its answers are matched by index, so a line added in the middle shifts the
// later checks.
class PetHarness : public testing::HarnessFixture {
 protected:
  // The raw text of the last run, replaced by each call of run(). Parsed JSON compares 90 and 90.0
  // as equal, so the checks of key order and of a written ".0" need this text.
  std::vector<std::string> printed;
  std::vector<json> run(const std::vector<std::string>& lines) {
    testing::HarnessRun r = run_harness_at(lines, "2025-03-05T10:00:00");
    std::vector<json> out;
    for (const auto& l : r.out) out.push_back(json::parse(l));
    printed = r.out;
    return out;
  }
};

TEST_F(PetHarness, MoveSettleAndTheAnswersOfEachCommand) {
  auto out = run({
      R"({"windows":true})",
      R"({"call":"pet_motion_stop","args":{"settle":false},"window":"pet"})",
      R"({"call":"pet_motion","args":{"token":1,"dx":-400,"lift":0,"ms":60000,"ease":"soft","robotSize":96,"edgeMode":false},"window":"pet"})",
      R"({"windows":true})",
      R"({"call":"pet_bounds","args":{"robotSize":96,"edgeMode":false},"window":"pet"})",
      R"({"petMoved":{"x":500,"y":300}})",
      R"({"call":"pet_settle","window":"pet"})",
      R"({"call":"pet_walk","args":{"dx":90},"window":"pet"})",
      R"({"waitMotion":true})",
      R"({"windows":true})",
      R"({"call":"pet_fit","args":{"height":720.5},"window":"pet"})",
      R"({"call":"pet_fit","args":{"height":300},"window":"pet"})",
      R"({"call":"pet_bounds","args":{"robotSize":69,"edgeMode":false},"window":"pet"})",
      R"({"pointer":{"x":730,"y":950,"pressed":false}})",
      R"({"call":"pet_cursor","args":{"robotSize":100},"window":"pet"})",
      R"({"call":"pet_motion","args":{"token":0,"dx":10,"lift":0,"ms":100,"ease":"soft","robotSize":96,"edgeMode":false},"window":"pet"})",
      R"({"screens":[]})",
      R"({"call":"pet_bounds","args":{"robotSize":96,"edgeMode":false},"window":"pet"})",
  });
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[0]["ok"]["pet"]["position"], json({{"x", 1624}, {"y", 698}}));
  // The stop's answer is the token that the motion on the next line passes; a changed count here
  // would make that motion stale.
  EXPECT_EQ(out[1]["ok"], 1);
  EXPECT_EQ(out[2]["ok"], true);
  EXPECT_EQ(out[3]["ok"]["pet"]["position"], json({{"x", 1224}, {"y", 698}}));
  EXPECT_GE(out[3]["ok"]["pet"]["frames"].get<int>(), 3590);  // a minute at 60 Hz, in no time
  // The room around x 1224: 1224 to the left edge, 1640 - 1224 = 416 to the right, and 698 up to
  // the top.
  EXPECT_EQ(printed[4], R"({"ok":{"left":1224.0,"right":416.0,"maxLift":698.0,"lift":0.0}})");
  // The pet was put down at y 300, so settling answers the drop to the floor: 698 - 300 = 398.
  EXPECT_EQ(out[6]["ok"], 398.0);
  // 90 px in 2000 ms is 45 px a second.
  EXPECT_EQ(printed[7], R"({"ok":{"dx":90.0,"ms":2000}})");
  // x is 500 + 90 = 590, and y shows that the settle came before the walk.
  EXPECT_EQ(out[9]["ok"]["pet"]["position"], json({{"x", 590}, {"y", 698}}));
  EXPECT_EQ(out[10]["error"], "height out of range");
  EXPECT_EQ(out[11]["ok"], nullptr);
  EXPECT_EQ(out[12]["error"], "robot size out of range");
  // Fitted to 280 x 300 with its feet where they were: top at 738.
  EXPECT_EQ(printed[14], R"({"ok":{"x":0.0,"y":-8.0}})");
  EXPECT_EQ(out[15]["ok"], false);  // a plan made before the last stop
  EXPECT_EQ(out[17]["error"], "monitor unavailable");
}

TEST_F(PetHarness, ShowWithoutFocusAndHideStopsTheVoice) {
  auto out = run({
      R"({"call":"pet_show","window":"settings"})",
      R"({"call":"pet_show","window":"settings"})",
      R"({"windows":true})",
      R"({"call":"pet_hide","window":"settings"})",
      R"({"windows":true})",
  });
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0]["ok"], nullptr);
  EXPECT_EQ(out[2]["ok"]["pet"]["visible"], true);
  EXPECT_EQ(out[4]["ok"]["pet"]["visible"], false);
  // The list covers the whole run, so the two shows before the hide stopped no sound.
  EXPECT_EQ(out[4]["ok"]["soundStops"], json({"voice"}));
}

TEST_F(PetHarness, ThePlaceSurvivesARestart) {
  // The tick runs the scheduler, which stores the moved place. The chosen y is already the floor,
  // so the restore has no drop to make and the pair comes back unchanged.
  run({R"({"petMoved":{"x":300,"y":698}})", R"({"tick":true})"});
  auto out = run({R"({"windows":true})"});
  EXPECT_EQ(out[0]["ok"]["pet"]["position"], json({{"x", 300}, {"y", 698}}));
}

}  // namespace
}  // namespace nilora
