/*
 * Checks the commands that read, change, widen and reset the break settings. Each write is judged
 * by three things besides its reply: the stored row, the "nudges" event and the number of
 * scheduler wakes. Wakes and events pile up across calls, so tests clear both after their setup. A
 * refused or failed write must leave all three untouched, whereas a write to a kind without a row
 * still succeeds.
 */
#include "breaks/settings.h"

#include "breaks_fixture.h"

namespace nilora::testing {
namespace {

// Kept as ordered JSON so that comparing the dumped texts also checks the order of the kinds and
// of the keys.
const nlohmann::ordered_json kRecommended = nlohmann::ordered_json::parse(R"([
  {"kind":"move","enabled":true,"intervalMinutes":30,"timerSeconds":120},
  {"kind":"eyes","enabled":true,"intervalMinutes":30,"timerSeconds":20},
  {"kind":"water","enabled":true,"intervalMinutes":60,"timerSeconds":30},
  {"kind":"stretch","enabled":true,"intervalMinutes":30,"timerSeconds":60},
  {"kind":"break","enabled":true,"intervalMinutes":120,"timerSeconds":300}])");

TEST_F(BreaksTest, AFreshDatabaseAnswersTheRecommendedSettingsInKindOrder) {
  auto r = app.call("nudges_get");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), kRecommended.dump());
}

TEST_F(BreaksTest, SettingWritesCheckTheirRangesAndAlwaysSetUpdatedAt) {
  struct Case {
    std::string command;
    json args;
    std::string error;  // empty: stored
  };
  // Each limit is tried on both sides: an interval from 1 to 525600 minutes, which is 365 days,
  // and a timer from 5 to 3600 seconds. Too long an interval gets the same message as too short a
  // one.
  const std::vector<Case> cases = {
      {"nudge_set", {{"kind", "move"}, {"enabled", true}, {"intervalMinutes", 0}}, "interval must be at least 1 minute"},
      {"nudge_set", {{"kind", "move"}, {"enabled", true}, {"intervalMinutes", 525601}}, "interval must be at least 1 minute"},
      {"nudge_set", {{"kind", "move"}, {"enabled", true}, {"intervalMinutes", 1}}, ""},
      {"nudge_set", {{"kind", "move"}, {"enabled", true}, {"intervalMinutes", 525600}}, ""},
      {"nudge_timer_set", {{"kind", "eyes"}, {"seconds", 4}}, "timer must be from 5 seconds to 1 hour"},
      {"nudge_timer_set", {{"kind", "eyes"}, {"seconds", 3601}}, "timer must be from 5 seconds to 1 hour"},
      {"nudge_timer_set", {{"kind", "eyes"}, {"seconds", 5}}, ""},
      {"nudge_timer_set", {{"kind", "eyes"}, {"seconds", 3600}}, ""},
  };
  for (const Case& c : cases) {
    // With both times made equal, a later difference can only come from the command under test.
    app.exec("UPDATE wellbeing_settings SET updated_at = created_at");
    wakes = 0;
    auto r = app.call(c.command, c.args);
    const std::string kind = c.args["kind"];
    const int64_t touched =
        app.count("SELECT COUNT(*) FROM wellbeing_settings WHERE updated_at <> created_at AND kind = '" + kind + "'");
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.args.dump() << r.error();
      EXPECT_EQ(touched, 1) << c.args.dump();
      EXPECT_EQ(changes(), std::vector<std::string>{"nudges"});
      EXPECT_EQ(wakes, c.command == "nudge_set" ? 1 : 0) << "a timer does not change when a break comes";
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      EXPECT_EQ(touched, 0);
      EXPECT_TRUE(changes().empty());
      EXPECT_EQ(wakes, 0);
    }
  }
  // The last accepted value of each command is the one that stays.
  EXPECT_EQ(app.count("SELECT interval_minutes FROM wellbeing_settings WHERE kind = 'move'"), 525600);
  EXPECT_EQ(app.count("SELECT timer_seconds FROM wellbeing_settings WHERE kind = 'eyes'"), 3600);
}

TEST_F(BreaksTest, BadArgumentsFailBeforeAnythingIsWritten) {
  // These fail while the arguments are being read, so the error names the command. That covers a
  // kind in the wrong case, a negative or fractional interval, a missing switch and a kind that is
  // not text. An interval of 0 can be read and is refused later, by the range check.
  const std::vector<json> bad = {
      {{"kind", "Move"}, {"enabled", true}, {"intervalMinutes", 30}},
      {{"kind", "move"}, {"enabled", true}, {"intervalMinutes", -5}},
      {{"kind", "move"}, {"enabled", true}, {"intervalMinutes", 2.5}},
      {{"kind", "move"}, {"intervalMinutes", 30}},
      {{"kind", 1}, {"enabled", true}, {"intervalMinutes", 30}},
  };
  for (const json& args : bad) {
    auto r = app.call("nudge_set", args);
    ASSERT_FALSE(r) << args.dump();
    EXPECT_NE(r.error().find("nudge_set"), std::string::npos) << r.error();
  }
  EXPECT_EQ(error_of("nudge_timer_set", {{"kind", "tea"}, {"seconds", 30}}).find("`move`, `eyes`, `water`, `stretch`, `break`") !=
                std::string::npos,
            true);
  // Fresh rows have equal times, so a count of 0 shows that no row was written.
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_settings WHERE updated_at <> created_at"), 0);
  EXPECT_EQ(wakes, 0);
  EXPECT_TRUE(changes().empty());
}

TEST_F(BreaksTest, TurningAKindOffKeepsItsIntervalAndTimer) {
  ok("nudge_set", {{"kind", "water"}, {"enabled", false}, {"intervalMinutes", 45}});
  auto all = app.call("nudges_get");
  ASSERT_TRUE(all);
  // Index 2 is water in kind order. Its timer was not part of the call and keeps the recommended
  // 30 seconds.
  EXPECT_EQ((*all)[2].dump(), R"({"kind":"water","enabled":false,"intervalMinutes":45,"timerSeconds":30})");
}

TEST_F(BreaksTest, AMissingRowIsLeftOutAndItsWritesChangeNothing) {
  app.exec("DELETE FROM wellbeing_settings WHERE kind = 'water'");
  // The write succeeds but does not create the row, as the four rows below show.
  ok("nudge_set", {{"kind", "water"}, {"enabled", true}, {"intervalMinutes", 10}});
  json reset = ok("nudges_reset");
  ASSERT_EQ(reset.size(), 4u);
  // With water gone, the later kinds move up one place.
  EXPECT_EQ(reset[2]["kind"], "stretch");
  EXPECT_EQ(ok("nudges_status").size(), 4u);
}

TEST_F(BreaksTest, ResetWritesTheRecommendedValuesBack) {
  ok("nudge_set", {{"kind", "break"}, {"enabled", false}, {"intervalMinutes", 7}});
  ok("nudge_timer_set", {{"kind", "move"}, {"seconds", 9}});
  (void)changes();
  wakes = 0;
  auto r = app.call("nudges_reset");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), kRecommended.dump());
  // The reset touches every row but wakes the scheduler and announces itself once.
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(changes(), std::vector<std::string>{"nudges"});
  // All rows carry the same time, so the reset uses one clock reading throughout.
  EXPECT_EQ(app.count("SELECT COUNT(DISTINCT updated_at) FROM wellbeing_settings"), 1);
}

// A reset that fails half-way changes no row: the user never sees some kinds
// reset and others not.
TEST_F(BreaksTest, AFailingResetChangesNoRowAndAnnouncesNothing) {
  ok("nudge_set", {{"kind", "move"}, {"enabled", false}, {"intervalMinutes", 7}});
  (void)changes();
  wakes = 0;
  // Only the break row is refused, so whatever the reset has written to other rows must be undone.
  app.exec(
      "CREATE TRIGGER no_break_timer BEFORE UPDATE OF timer_seconds ON wellbeing_settings "
      "WHEN NEW.kind = 'break' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // Move is off at 7 minutes here, so a partial reset would show in this text.
  const std::string before = ok("nudges_get").dump();
  EXPECT_NE(error_of("nudges_reset").find("disk full"), std::string::npos);
  EXPECT_EQ(ok("nudges_get").dump(), before);
  EXPECT_EQ(wakes, 0);
  EXPECT_TRUE(changes().empty());
}

TEST(LessOften, WidensByHalfToWholeQuarterHoursAtMostAYear) {
  // Half is added and the result rounded up to a multiple of 15: 45 gives 67.5, so 75, and 1 gives
  // 1.5, so 15. 400000 would give 600000 and is cut to 525600.
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {{1, 15},   {10, 15},  {20, 30},   {30, 45},
                                                            {45, 75},  {60, 90},  {120, 180}, {400000, 525600}};
  for (auto [before, after] : cases) EXPECT_EQ(less_often_interval(before), after) << before;
}

TEST_F(BreaksTest, LessOftenKeepsTheSwitchAndAnnouncesNudges) {
  ok("nudge_set", {{"kind", "eyes"}, {"enabled", false}, {"intervalMinutes", 30}});
  (void)changes();
  wakes = 0;
  // Two calls build on each other: 30 becomes 45, then 75.
  ok("nudge_less_often", {{"kind", "eyes"}});
  ok("nudge_less_often", {{"kind", "eyes"}});
  json eyes = ok("nudges_get")[1];
  EXPECT_EQ(eyes["intervalMinutes"], 75);
  EXPECT_EQ(eyes["enabled"], false);
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(changes(), (std::vector<std::string>{"nudges", "nudges"}));
  // Without a row there is nothing to widen, yet the command succeeds and still announces
  // "nudges".
  app.exec("DELETE FROM wellbeing_settings WHERE kind = 'eyes'");
  EXPECT_TRUE(ok("nudge_less_often", {{"kind", "eyes"}}).is_null());
  EXPECT_EQ(changes(), std::vector<std::string>{"nudges"});
}

}  // namespace
}  // namespace nilora::testing
